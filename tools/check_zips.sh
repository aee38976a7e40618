#!/usr/bin/env bash
# Builds the Windows zip and the web zip again from a copy of the source in
# another folder, with another umask and time zone, and compares them with
# the zips tools/windows/test_windows.sh and tools/web/test_web.sh built and
# tested: one commit must give the same bytes wherever it is built. Run by
# ./test.sh after those tests (tools/release_twice.sh compares two whole
# releases).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/tools/lib/release_files.sh"
version=$(changelog_version "$repo")
work=$(mktemp -d -t vorhalt-zips-XXXXXX)
trap 'rm -rf "$work"' EXIT
copy=$work/another/folder/vorhalt-copy
copy_source "$repo" "$copy"
umask 027
export TZ=America/St_Johns

status=0
again() { # NAME BUILD_SCRIPT BUILD_DIR_VARIABLE ZIP_NAME DEFAULT_BUILD_DIR
    local tested=${!3:-$repo/$5}/$4 built=$work/$1/$4
    echo "== the $1 zip again, from $copy"
    if [ ! -f "$tested" ]; then
        echo "  FAILED: no $tested to compare with (its tests build it)"
        status=1
        return
    fi
    if ! env "$3=$work/$1" "$copy/tools/$2" >"$work/$1.log" 2>&1; then
        tail -n 30 "$work/$1.log"
        echo "  FAILED: tools/$2 in the copy (log above)"
        status=1
    elif cmp -s "$tested" "$built"; then
        echo "  ok: $4 built again elsewhere is the same, byte for byte"
    else
        echo "  FAILED: $4 built again elsewhere differs:"
        diff <(unzip -Zl "$tested" | tail -n +3) <(unzip -Zl "$built" | tail -n +3) || true
        cmp "$tested" "$built" || true
        status=1
    fi
}
again windows windows/build_windows.sh VORHALT_WIN_BUILD_DIR "vorhalt-$version-win64.zip" build-windows
again web web/build_web.sh VORHALT_WEB_BUILD_DIR "vorhalt-$version-web.zip" build-web
exit $status
