#!/usr/bin/env bash
# Builds what tools/web/measure.js needs and runs it: the browser release
# with the web build of tools/web/frame_timing.cpp (tools/web/build_web.sh --timing),
# the native frame_timing beside it, and the driver.
# Usage: tools/web/measure.sh [SECONDS]   (the F12 run's length, default 60)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
seconds=${1:-60}

"$here/node_modules.sh"
"$here/build_web.sh" --timing >/dev/null
web=${VORHALT_WEB_BUILD_DIR:-$repo/build-web}
build=${VORHALT_BUILD_DIR:-$repo/build}
"$repo/tools/install_packages.sh" cmake make g++ pkg-config liballegro4-dev libasound2-dev libx11-dev
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target frame_timing -j "$(nproc)"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    node "$here/measure.js" "$web/site" "$seconds" "$web/cmake" "$build/frame_timing"
