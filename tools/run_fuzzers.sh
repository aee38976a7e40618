#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs them one at a
# time, niced, under a virtual X server (the drawing targets need a real
# window for SCREEN_W/SCREEN_H).
#
#   tools/run_fuzzers.sh [seconds per target] [target ...]
#
# Each target starts from its committed corpus (fuzz/corpus/<target>/) and
# grows a working corpus in $VORHALT_FUZZ_WORK (default /tmp/vorhalt-fuzz);
# crashes land there as crash-*/timeout-* files. Summary lines go to stdout.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=()
    for f in fuzz/*_fuzz.cpp; do
        n=$(basename "$f" .cpp)
        targets+=("${n%_fuzz}")
    done
fi

build=$(realpath -m "${VORHALT_FUZZ_BUILD_DIR:-build-fuzz}")
work=${VORHALT_FUZZ_WORK:-/tmp/vorhalt-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -DVORHALT_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
for t in "${targets[@]}"; do
    nice -n 19 cmake --build "$build" -j 2 --target "${t}_fuzz" >/dev/null
done

status=0
for t in "${targets[@]}"; do
    mkdir -p "$work/$t"
    log="$work/$t.log"
    echo "== $t: ${seconds}s"
    set +e
    nice -n 19 xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$build/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$work/$t-" "$work/$t" "$PWD/fuzz/corpus/$t" >"$log" 2>&1
    rc=$?
    set -e
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)|^Done' "$log" || true
    if [ $rc -ne 0 ]; then
        echo "   FAILED (exit $rc), see $log"
        status=1
    fi
done
exit $status
