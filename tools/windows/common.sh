# Shared by the Windows build and test scripts (sourced, not run).

# Installs the Debian packages given that are missing (as root), or names them
# and fails.
install_packages() {
    local missing=() p
    for p in "$@"; do
        dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" != 0 ]; then
        echo "Please install: sudo apt-get install --no-install-recommends ${missing[*]}" >&2
        return 1
    fi
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# The release build and its test programs; the Linux build stays in build/.
win_build=${VORHALT_WIN_BUILD_DIR:-$repo_root/build-windows}
# Allegro and GoogleTest built for Windows, kept between runs and clones.
win_cache=${VORHALT_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vorhalt-windows}
win_toolchain=$repo_root/tools/windows/mingw-w64-x86_64.cmake

# Wine as the tests run it: no Mono/Gecko prompts, no debug chatter, a prefix
# of our own.
export WINEPREFIX=${WINEPREFIX:-$win_cache/wine}
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
