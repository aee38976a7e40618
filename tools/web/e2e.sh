#!/usr/bin/env bash
# The browser build's own tests: the page's logic under Node (and the frame
# of the measuring scripts), then the built zip unpacked, served on 127.0.0.1
# and played end to end in headless Chromium (the node:test files in
# tools/web/e2e/, sharing tools/web/session.js), its frames compared with the
# native build's.
# Installs Chromium, Node and the driver (puppeteer-core, with `npm ci`).
# Usage: tools/web/e2e.sh ZIP [RUNS [TEST_FILE...]]   (RUNS end-to-end runs
# in a row, default 1, of the given files of tools/web/e2e/ or all of them;
# tools/web/e2e_loop.sh runs 50 and counts the failures, touch_loop.sh the
# phone, tablet, gamepad and offline tests)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
zip=${1:?usage: tools/web/e2e.sh ZIP [RUNS]}
runs=${2:-1}
shift $(($# < 2 ? $# : 2))
tests=("$@")
[ ${#tests[@]} -gt 0 ] || tests=("$here"/e2e/*.test.js)
zip=$(cd "$(dirname "$zip")" && pwd)/$(basename "$zip")

"$here/node_modules.sh"

# The native frames the canvas is compared with, built anew when its source
# changed (an old one may lack a screen a test asks for).
build=${VORHALT_BUILD_DIR:-$repo/build}
[ -f "$build/CMakeCache.txt" ] || cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target web_frames -j "$(nproc)" >/dev/null

node --test "$here/host_test.js" "$here/controls_test.js" "$here/scripts_test.js"

site=$(mktemp -d)
trap 'rm -rf "$site"' EXIT
unzip -q "$zip" -d "$site"
# The zip may hold the site in one folder.
index=$(find "$site" -maxdepth 2 -name index.html | head -n1)
[ -n "$index" ] || {
    echo "no index.html in $zip" >&2
    exit 1
}
failures=0
for ((i = 1; i <= runs; i++)); do
    # One file at a time: each has a browser of its own, and the machine is small.
    if out=$(VORHALT_SITE=$(dirname "$index") VORHALT_WEB_FRAMES=$build/web_frames \
        xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
        node --test --test-concurrency=1 --test-reporter=tap "${tests[@]}" 2>&1); then
        [ "$runs" = 1 ] && echo "$out" || echo "run $i: $(grep -E '^# (pass|fail) ' <<<"$out" | tr '\n' ' ')"
    else
        failures=$((failures + 1))
        echo "run $i: FAILED"
        sed 's/^/    /' <<<"$out"
    fi
done
[ "$runs" = 1 ] || echo "$failures of $runs runs failed"
[ "$failures" = 0 ]
