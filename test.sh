#!/usr/bin/env bash
# Installs the build and test packages, builds everything and runs every test
# under a virtual X server.
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake g++ pkg-config liballegro4-dev googletest libgtest-dev libgmock-dev
          libbenchmark-dev libx11-dev libasound2-dev xvfb xauth xdotool)
missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" = 0 ]; then
        apt-get update
        DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
    else
        echo "Please install: sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
fi

build=${VORHALT_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release ${VORHALT_CMAKE_ARGS:-}
cmake --build "$build" -j "$(nproc)"
cd "$build"
# -noreset: the server would otherwise reset whenever its last client leaves,
# and a game started at that moment could not connect.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure ${VORHALT_CTEST_ARGS:-}
