#!/usr/bin/env bash
# Runs the phone, tablet, gamepad and offline browser tests N times in a row
# (default 30) against the zip tools/web/build_web.sh made and counts the
# failures. Not part of ./test.sh: it is the check that they do not make CI
# flaky.
# Usage: tools/web/touch_loop.sh [N]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
zip=$(ls "$repo"/build-web/vorhalt-*-web.zip 2>/dev/null | head -n1)
[ -n "$zip" ] || {
    echo "no zip in build-web/: run tools/web/build_web.sh first" >&2
    exit 2
}
start=$(date +%s)
"$here/e2e.sh" "$zip" "${1:-30}" "$here/e2e/touch.test.js" "$here/e2e/gamepad.test.js" "$here/e2e/offline.test.js"
status=$?
echo "($(($(date +%s) - start)) s)"
exit $status
