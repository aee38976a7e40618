#!/usr/bin/env bash
# Branch coverage of src/ by the native tests: builds build-coverage/ with
# gcc's --coverage (VORHALT_COVERAGE), runs the tests under a virtual X
# server and prints gcovr's summary of src/, throw and unreachable branches
# left out. The games the end-to-end tests start count too, also those that
# end through _exit when their display goes away: a coverage build writes
# its counts out first.
# Usage: tools/coverage.sh [CTEST_ARGS...]   (default: every test)
# The per-file table is left in build-coverage/coverage.txt.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${VORHALT_COVERAGE_DIR:-$repo/build-coverage}

"$repo/tools/install_packages.sh" cmake make g++ pkg-config liballegro4-dev libasound2-dev libx11-dev \
    googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool x11-utils gcovr
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DVORHALT_COVERAGE=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
# Counts of an earlier run would add up with this one's.
find "$build" -name '*.gcda' -delete
# Unoptimised and counting, the soak would not draw 40000 updates within
# its timeout; what it draws is drawn by other tests as well.
export VORHALT_SOAK_DRAW_EVERY=${VORHALT_SOAK_DRAW_EVERY:-4}
status=0
(cd "$build" && xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure "$@") ||
    status=$?
cd "$repo"
gcovr -r . --object-directory "$build" --filter src/ --exclude-throw-branches \
    --exclude-unreachable-branches --branches -o "$build/coverage.txt" --print-summary
exit $status
