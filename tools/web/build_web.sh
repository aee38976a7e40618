#!/usr/bin/env bash
# Builds the browser release on Debian 12:
#     tools/web/build_web.sh           -> build-web/site/ and build-web/vorhalt-<version>-web.zip
#     tools/web/build_web.sh --tests   the same, plus the test programs (build-web/cmake/web_*_tests.js)
#     tools/web/build_web.sh --timing  the same, plus build-web/cmake/frame_timing.js for tools/web/measure.sh
# Installs Debian's Emscripten (nothing else is downloaded: no ports), builds
# the game with CMake through emcmake into build-web/cmake/, and puts the page
# (web/), the game's vorhalt.js and vorhalt.wasm, the sounds and LICENSE into
# the site, which works from any sub-path of any static web server. The last
# line printed is the zip's path.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
out=${VORHALT_WEB_BUILD_DIR:-$repo/build-web}
source "$repo/tools/lib/release_files.sh"

with_tests=false
with_timing=false
for arg in "$@"; do
    case "$arg" in
    --tests) with_tests=true ;;
    --timing) with_timing=true ;;
    *)
        echo "usage: $0 [--tests] [--timing]" >&2
        exit 2
        ;;
    esac
done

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
$with_timing && targets+=(frame_timing)
cmake --build "$out/cmake" -j "$(nproc)" --target "${targets[@]}"

version=$(changelog_version "$repo")
site=$out/site
rm -rf "$site" "$out"/vorhalt-*-web.zip
mkdir -p "$site/sound"
if [ -f "$repo/web/index.html" ]; then
    cp -r "$repo"/web/. "$site/"
else
    echo "note: no web/index.html yet; the site holds the game without its page" >&2
fi
cp "$out/cmake/vorhalt.js" "$out/cmake/vorhalt.wasm" "$site/"
cp "$repo"/sound/*.wav "$site/sound/"
cp "$repo/dist/icons/vorhalt-32.png" "$site/icon.png"
cp "$repo/LICENSE" "$site/"
# The offline worker keeps every file of the site in a cache named after a
# hash of their names and contents: any change makes a new build.
if [ -f "$site/sw.js" ]; then
    files=$(cd "$site" && find . -type f ! -name sw.js | sed 's|^\./||' | LC_ALL=C sort)
    build=$(cd "$site" && while read -r f; do printf '%s\n' "$f"; cat "$f"; done <<<"$files" | sha256sum | cut -c1-16)
    list=$(sed "s/.*/'&'/" <<<"$files" | paste -sd, - | sed "s/^'//; s/'\$//")
    sed -i "s|@BUILD@|$build|; s|@FILES@|$list|" "$site/sw.js"
fi
zip_path=$out/vorhalt-$version-web.zip
# index.html at the zip's top, as game hosting sites take it.
fixed_zip "$zip_path" "$(release_epoch "$repo")" "$site"
echo "$zip_path"
