# shellcheck shell=bash
# Shared by the Windows build and test scripts (sourced, not run).
# shellcheck disable=SC2034 # the variables are for the scripts that source this

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# The release build and its test programs; the Linux build stays in build/.
win_build=${VORHALT_WIN_BUILD_DIR:-$repo_root/build-windows}
# Allegro and GoogleTest built for Windows, kept between runs and clones.
win_cache=${VORHALT_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vorhalt-windows}
win_toolchain=$repo_root/tools/windows/mingw-w64-x86_64.cmake

install_packages() {
    "$repo_root/tools/install_packages.sh" "$@"
}

# Wine as the tests run it: no Mono/Gecko prompts, no debug chatter, a prefix
# of our own.
export WINEPREFIX=${WINEPREFIX:-$win_cache/wine}
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
# Wine reads Linux file names in the locale's encoding: UTF-8, as players'
# systems have it, so that any folder name reaches the game.
export LANG=C.UTF-8
