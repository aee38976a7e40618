#!/usr/bin/env bash
# Installs the build and test packages, checks the style, builds everything,
# runs every test under a virtual X server, then builds and checks the Debian
# package, the Windows release and the browser release, and that the zips are
# reproducible.
set -euo pipefail
cd "$(dirname "$0")"

tools/install_packages.sh cmake make g++ pkg-config liballegro4-dev libasound2-dev libx11-dev googletest libgtest-dev libgmock-dev \
    libbenchmark-dev xvfb xauth xdotool x11-utils dpkg-dev zip unzip

# The style first: a misplaced space should not wait for a whole build.
status=0
tools/check_style.sh || status=$?

build=${VORHALT_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release ${VORHALT_CMAKE_ARGS:-}
cmake --build "$build" -j "$(nproc)"
# -noreset: the server would otherwise reset whenever its last client leaves,
# and a game started at that moment could not connect.
(cd "$build" &&
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure ${VORHALT_CTEST_ARGS:-}) ||
    status=$?
# The Debian package: built twice, linted, validated, installed and played;
# checked after failed tests too, so that one run shows everything.
VORHALT_BUILD_DIR=$build tools/check_package.sh || status=$?
# The Windows release: cross-built and tested under Wine.
tools/windows/test_windows.sh || status=$?
# The browser release: built with Emscripten, its tests under Node and in
# headless Chromium.
tools/web/test_web.sh || status=$?
# Both zips again from a copy elsewhere: the same commit, the same bytes.
tools/check_zips.sh || status=$?
exit $status
