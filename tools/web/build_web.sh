#!/usr/bin/env bash
# Builds the browser release on Debian 12:
#     tools/web/build_web.sh           -> build-web/site/ and build-web/vorhalt-<version>-web.zip
#     tools/web/build_web.sh --tests   the same, plus the test programs (build-web/cmake/web_*_tests.js)
# Installs Debian's Emscripten (nothing else is downloaded: no ports), builds
# the game with CMake through emcmake into build-web/cmake/, and puts the page
# (web/), the game's vorhalt.js and vorhalt.wasm, the sounds and LICENSE into
# the site, which works from any sub-path of any static web server. The last
# line printed is the zip's path.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
out=${VORHALT_WEB_BUILD_DIR:-$repo/build-web}

with_tests=false
case "${1:-}" in
--tests) with_tests=true ;;
"") ;;
*)
    echo "usage: $0 [--tests]" >&2
    exit 2
    ;;
esac

packages=(emscripten cmake make zip)
# The test programs are built with GoogleTest from Debian's source.
$with_tests && packages+=(googletest)
"$repo/tools/install_packages.sh" "${packages[@]}"
# Emscripten's own tools need the modules Debian keeps here (acorn); the
# image's Node does not look there by itself.
export NODE_PATH=/usr/share/nodejs

tests=OFF
$with_tests && tests=ON
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
emcmake cmake -S "$repo" -B "$out/cmake" -DCMAKE_BUILD_TYPE=Release -DVORHALT_TESTS=$tests \
    "${launcher[@]}" >/dev/null
targets=(vorhalt)
$with_tests && targets=(all)
cmake --build "$out/cmake" -j "$(nproc)" --target "${targets[@]}"

# The release's version is the Debian package's, without the Debian revision.
version=$(sed -n '1s/^vorhalt (\([^)-]*\).*/\1/p' "$repo/debian/changelog" 2>/dev/null || true)
version=${version:-1.0.0}
site=$out/site
rm -rf "$site" "$out"/vorhalt-*-web.zip
mkdir -p "$site/sound"
if [ -f "$repo/web/index.html" ]; then
    cp "$repo"/web/* "$site/"
else
    echo "note: no web/index.html yet; the site holds the game without its page" >&2
fi
cp "$out/cmake/vorhalt.js" "$out/cmake/vorhalt.wasm" "$site/"
cp "$repo"/sound/*.wav "$site/sound/"
cp "$repo/dist/icons/vorhalt-32.png" "$site/icon.png"
cp "$repo/LICENSE" "$site/"
zip_path=$out/vorhalt-$version-web.zip
# index.html at the zip's top, as game hosting sites take it.
(cd "$site" && zip -qrX "$zip_path" .)
echo "$zip_path"
