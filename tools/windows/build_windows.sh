#!/usr/bin/env bash
# Builds the 64-bit Windows release on Debian 12:
#     tools/windows/build_windows.sh           -> build-windows/vorhalt-<version>-win64.zip
#     tools/windows/build_windows.sh --tests   the same, plus the test programs
# Installs the MinGW-w64 cross compiler, fetches Allegro 4.4's source from
# Debian's archive, applies tools/windows/allegro-patches/*.patch, builds it
# as a static library (cached in ~/.cache/vorhalt-windows, keyed by the
# patches and the build options), then cross-builds the game with
# tools/windows/mingw-w64-x86_64.cmake.
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$repo_root/tools/lib/release_files.sh"

with_tests=false
case "${1:-}" in
--tests) with_tests=true ;;
"") ;;
*)
    echo "usage: $0 [--tests]" >&2
    exit 2
    ;;
esac

packages=(cmake make pkg-config g++-mingw-w64-x86-64-posix zip)
$with_tests && packages+=(googletest)
install_packages "${packages[@]}"

jobs=$(nproc)
# Debian's MinGW linker and strip write this date into the executable's
# header instead of the time of the build.
SOURCE_DATE_EPOCH=$(release_epoch "$repo_root")
export SOURCE_DATE_EPOCH

# --- Allegro 4.4 --------------------------------------------------------------
allegro_tarball=allegro4.4_4.4.3.1.orig.tar.gz
allegro_sha256=ec19dbc9a021244582b4819b3583ee594b50141f9fcf6944a4ed8069cbf8d4d4
allegro_options=(-DSHARED=off -DWANT_EXAMPLES=off -DWANT_TOOLS=off -DWANT_TESTS=off
                 -DWANT_DOCS=off -DWANT_ALLEGROGL=off -DWANT_LOADPNG=off -DWANT_LOGG=off
                 -DWANT_JPGALLEG=off -DCMAKE_BUILD_TYPE=Release)
# What the static library links against on Windows.
allegro_system_libs="-lkernel32 -luser32 -lgdi32 -lcomdlg32 -lole32 -ldinput -lddraw -ldxguid -lwinmm -ldsound"

# The deb-src twins of the machine's Debian entries, in apt state of our own:
# the system's package lists stay untouched.
fetch_allegro_source() {
    local dir=$win_cache/src apt=$win_cache/apt
    local tarball=$dir/$allegro_tarball
    if [ -f "$tarball" ] && echo "$allegro_sha256  $tarball" | sha256sum -c --quiet 2>/dev/null; then
        return 0
    fi
    mkdir -p "$dir" "$apt/lists/partial" "$apt/cache/archives/partial"
    : >"$apt/sources.list"
    : >"$apt/debian-src.sources"
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && grep -qi 'debian' "$f" &&
            sed 's/^Types:.*/Types: deb-src/' "$f" >>"$apt/debian-src.sources" &&
            echo >>"$apt/debian-src.sources"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] && sed -n 's/^deb \(.*debian.*\)$/deb-src \1/p' "$f" >>"$apt/sources.list"
    done
    mkdir -p "$apt/parts"
    mv "$apt/debian-src.sources" "$apt/parts/"
    local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/parts"
                -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache")
    apt-get "${opts[@]}" update
    # Debian's own patch tarball has been missing from the archive, so the
    # result is judged by the orig tarball's checksum alone.
    echo "Only Allegro's orig tarball is needed: a 404 for its debian.tar.xz is harmless."
    (cd "$dir" && apt-get "${opts[@]}" source --download-only allegro4.4) || true
    rm -rf "$apt"
    echo "$allegro_sha256  $tarball" | sha256sum -c --quiet
}

recipe_key() {
    sha256sum | cut -c1-16
}

# Prints the prefix holding the patched static Allegro for Windows.
build_allegro() {
    local key
    key=$(printf '%s\n' "$allegro_sha256" "${allegro_options[@]}" "$allegro_system_libs" |
          cat - "$repo_root"/tools/windows/allegro-patches/*.patch "$win_toolchain" | recipe_key)
    local prefix=$win_cache/allegro-$key
    if [ -f "$prefix/.complete" ]; then
        echo "$prefix"
        return
    fi
    fetch_allegro_source >&2
    local work
    work=$(mktemp -d "$win_cache/allegro-build.XXXXXX")
    tar xzf "$win_cache/src/$allegro_tarball" -C "$work"
    local src=$work/allegro-4.4.3.1 p
    for p in "$repo_root"/tools/windows/allegro-patches/*.patch; do
        patch -d "$src" -p1 --forward --quiet <"$p" >&2
    done
    rm -rf "$prefix"
    cmake -S "$src" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$win_toolchain" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -Wno-dev "${allegro_options[@]}" >&2
    cmake --build "$work/build" -j "$jobs" >&2
    cmake --install "$work/build" >/dev/null
    # Allegro installs no pkg-config file for MinGW; the game's CMake finds
    # Allegro through one on Linux and here alike.
    mkdir -p "$prefix/lib/pkgconfig"
    cat >"$prefix/lib/pkgconfig/allegro.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: allegro
Description: Allegro 4.4 for Windows, static, with Vorhalt's patches
Version: 4.4.3
Cflags: -I\${includedir} -DALLEGRO_STATICLINK
Libs: -L\${libdir} -lalleg $allegro_system_libs
EOF
    rm -rf "$work"
    touch "$prefix/.complete"
    prune_cache allegro "$prefix"
    echo "$prefix"
}

# Removes the cached builds of one library but the current one.
prune_cache() {
    local old
    for old in "$win_cache/$1"-*; do
        [ "$old" = "$2" ] || rm -rf "$old"
    done
}

# Prints the prefix holding GoogleTest built for Windows from Debian's source.
build_googletest() {
    local version key
    version=$(dpkg-query -W -f '${Version}' googletest)
    key=$(printf '%s\n' "$version" | cat - "$win_toolchain" | recipe_key)
    local prefix=$win_cache/googletest-$key
    if [ -f "$prefix/.complete" ]; then
        echo "$prefix"
        return
    fi
    local work
    work=$(mktemp -d "$win_cache/googletest-build.XXXXXX")
    rm -rf "$prefix"
    cmake -S /usr/src/googletest -B "$work" -DCMAKE_TOOLCHAIN_FILE="$win_toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF \
        -Dgtest_disable_pthreads=OFF >&2
    cmake --build "$work" -j "$jobs" >&2
    cmake --install "$work" >/dev/null
    rm -rf "$work"
    touch "$prefix/.complete"
    prune_cache googletest "$prefix"
    echo "$prefix"
}

mkdir -p "$win_cache"
prefixes=$(build_allegro)
$with_tests && prefixes="$prefixes;$(build_googletest)"

# --- the game -----------------------------------------------------------------
# CMake keeps what pkg-config said about Allegro: after a rebuild of Allegro
# elsewhere in the cache the game must be configured afresh.
if [ "$(cat "$win_build/vorhalt-prefixes" 2>/dev/null)" != "$prefixes" ]; then
    rm -f "$win_build/CMakeCache.txt"
fi
mkdir -p "$win_build"
echo "$prefixes" >"$win_build/vorhalt-prefixes"
cmake -S "$repo_root" -B "$win_build" -DCMAKE_TOOLCHAIN_FILE="$win_toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DVORHALT_WIN_PREFIX="$prefixes" >/dev/null
if $with_tests; then
    cmake --build "$win_build" -j "$jobs"
else
    cmake --build "$win_build" -j "$jobs" --target vorhalt
fi

exe=$win_build/vorhalt.exe
# A release that needs a DLL Windows does not have, or opens a console
# window beside the game, fails here rather than on a player's machine.
allowed_dlls='^(kernel32|user32|gdi32|comdlg32|ole32|dinput|ddraw|winmm|dsound|msvcrt|advapi32|shell32)\.dll$'
headers=$(x86_64-w64-mingw32-objdump -p "$exe")
bad=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | grep -Ev "$allowed_dlls" || true)
if [ -n "$bad" ]; then
    echo "vorhalt.exe needs DLLs Windows does not ship: $bad" >&2
    exit 1
fi
if ! grep -q '^Subsystem.*Windows GUI' <<<"$headers"; then
    echo "vorhalt.exe is not a GUI program (it would open a console window)" >&2
    exit 1
fi

# --- the zip --------------------------------------------------------------------
version=$(changelog_version "$repo_root")
name=vorhalt-$version-win64
stage=$win_build/zip/$name
rm -rf "$win_build/zip" "$win_build/$name.zip"
mkdir -p "$stage/sound"
x86_64-w64-mingw32-strip -o "$stage/vorhalt.exe" "$exe"
cp "$repo_root"/sound/*.wav "$stage/sound/"
cp "$repo_root/README.md" "$stage/README.md"
if [ -f "$repo_root/LICENSE" ]; then
    cp "$repo_root/LICENSE" "$stage/LICENSE"
else
    echo "note: no LICENSE in the repository yet; the zip goes without one" >&2
fi
fixed_zip "$win_build/$name.zip" "$SOURCE_DATE_EPOCH" "$win_build/zip"
echo "$win_build/$name.zip"
