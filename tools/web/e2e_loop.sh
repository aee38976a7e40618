#!/usr/bin/env bash
# Runs the browser end-to-end test N times in a row (default 50) against the
# zip tools/web/build_web.sh made and counts the failures. Not part of
# ./test.sh: it is the check that the test does not make CI flaky.
# Usage: tools/web/e2e_loop.sh [N]
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
zip=$(ls "$repo"/build-web/vorhalt-*-web.zip 2>/dev/null | head -n1)
[ -n "$zip" ] || {
    echo "no zip in build-web/: run tools/web/build_web.sh first" >&2
    exit 2
}
start=$(date +%s)
"$repo/tools/web/e2e.sh" "$zip" "${1:-50}"
status=$?
echo "($(($(date +%s) - start)) s)"
exit $status
