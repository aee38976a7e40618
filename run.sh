#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it from the repository root.
set -euo pipefail
cd "$(dirname "$0")"

tools/install_packages.sh cmake make g++ pkg-config liballegro4-dev libasound2-dev libx11-dev

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target vorhalt -j "$(nproc)"
exec ./build/vorhalt
