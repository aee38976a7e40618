#!/usr/bin/env bash
# The browser build's tests, run by ./test.sh: builds the release zip and the
# test programs (tools/web/build_web.sh --tests), runs the test programs under
# Node, then the page's own tests and the end-to-end run of the zip in
# headless Chromium (tools/web/e2e.sh).
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
out=${VORHALT_WEB_BUILD_DIR:-$repo/build-web}

zip=$("$repo/tools/web/build_web.sh" --tests | tail -n1)
status=0
(cd "$out/cmake" && ctest --output-on-failure) || status=$?
if [ -x "$repo/tools/web/e2e.sh" ]; then
    "$repo/tools/web/e2e.sh" "$zip" || status=$?
fi
exit $status
