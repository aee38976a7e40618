#!/usr/bin/env bash
# Serves the browser build on this machine only (127.0.0.1) and prints the
# address to open; builds it first when build-web/site/ is missing.
# Usage: tools/web/serve_web.sh [PORT]   (default 8000; Ctrl-C stops it)
set -euo pipefail
cd "$(dirname "$0")/../.."
site=build-web/site
if [ ! -f "$site/index.html" ] || [ ! -f "$site/vorhalt.wasm" ]; then
    tools/web/build_web.sh
fi
tools/install_packages.sh nodejs
exec node tools/web/serve.js "$site" "${1:-8000}"
