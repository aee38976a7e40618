#!/usr/bin/env bash
# Makes the release of the version at the top of debian/changelog from a
# clean checkout of the commit to release:
#     tools/release.sh          -> release/vorhalt-<version>/
# with the Debian package, the Windows zip, the web zip, the source (the
# commit's tree as git archive gives it), SHA256SUMS over these four and
# RELEASE-NOTES.md (the changelog's entry).
#
# Each file is the very one the project's checks passed:
# tools/check_package.sh, tools/windows/test_windows.sh (Wine) and
# tools/web/test_web.sh (Node, Chromium) build the file they check, and that
# file is published. The first failure stops the run; the folder gets its
# name only once everything is in it. Every date comes from the changelog
# (SOURCE_DATE_EPOCH), so two runs on one commit give the same bytes:
# tools/release_twice.sh shows it.
#
# Refuses, before building anything: uncommitted or untracked files, a version
# already in release/, an UNRELEASED changelog entry, an AppStream <release>
# entry or a file name in the tree (vorhalt-X.Y.Z, vorhalt_X.Y.Z) that states
# another version than the changelog's.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
source "$repo/tools/lib/release_files.sh"
started=$(date +%s)

stop() {
    echo "release: $*" >&2
    exit 1
}

tools/install_packages.sh git dpkg-dev

# ---- refusals ----------------------------------------------------------------
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || stop "$repo is not a git checkout"
changes=$(git status --porcelain)
[ -z "$changes" ] ||
    stop "the tree has changes that are not committed; a release is made of a commit:"$'\n'"$changes"

full_version=$(dpkg-parsechangelog -S Version)
version=$(changelog_version "$repo")
[ "$(dpkg-parsechangelog -S Distribution)" != UNRELEASED ] ||
    stop "debian/changelog's entry for $full_version is UNRELEASED: name its distribution (dch -r) first"
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -S Timestamp)
export SOURCE_DATE_EPOCH
date=$(date -u -d "@$SOURCE_DATE_EPOCH" +%F)

dest=release/vorhalt-$version
[ ! -e "$dest" ] ||
    stop "vorhalt $version is already released in $dest; a new release needs a new entry at the top of debian/changelog"

release_tag=$(grep -m1 -o '<release [^>]*>' dist/vorhalt.metainfo.xml || true)
meta_version=$(sed -n 's/.* version="\([^"]*\)".*/\1/p' <<<"$release_tag")
meta_date=$(sed -n 's/.* date="\([^"]*\)".*/\1/p' <<<"$release_tag")
[ "$meta_version $meta_date" = "$version $date" ] ||
    stop "dist/vorhalt.metainfo.xml's newest release is '${release_tag:-none}'; debian/changelog says $version of $date"

# File names with a version, as the docs give them: all this version's.
stale=$(git grep -nIoE 'vorhalt[-_][0-9]+(\.[0-9]+)+' -- ':!debian/changelog' |
    grep -vE ":vorhalt[-_]${version//./\\.}\$" || true)
[ -z "$stale" ] || stop "these name another version than debian/changelog's $version:"$'\n'"$stale"

# ---- build and check -----------------------------------------------------------
work=$(mktemp -d -t vorhalt-release-XXXXXX)
mkdir -p release
stage=$(mktemp -d "release/.vorhalt-$version.incomplete.XXXXXX")
trap 'rm -rf "$work" "$stage"' EXIT
export VORHALT_BUILD_DIR=$work/build VORHALT_WIN_BUILD_DIR=$work/windows \
    VORHALT_WEB_BUILD_DIR=$work/web
step() { echo "== release $version: $*"; }

step "the Debian package, checked by tools/check_package.sh"
tools/check_package.sh 2>&1 | tee "$work/check_package.log" || stop "the package check failed (above)"
! grep -q 'SKIPPED' "$work/check_package.log" ||
    stop "the package check skipped a part (above); a release needs all of it: run as root where no vorhalt package is installed"
deb=$VORHALT_BUILD_DIR/package/vorhalt_${full_version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || stop "the package check left no $(basename "$deb")"
[ "$(dpkg-deb -f "$deb" Version)" = "$full_version" ] || stop "$(basename "$deb") has another version inside"

step "the Windows zip, tested under Wine by tools/windows/test_windows.sh"
tools/windows/test_windows.sh || stop "the Windows tests failed (above)"
win_zip=$VORHALT_WIN_BUILD_DIR/vorhalt-$version-win64.zip
[ -f "$win_zip" ] || stop "the Windows build made no $(basename "$win_zip")"

step "the web zip, tested in Node and Chromium by tools/web/test_web.sh"
tools/web/test_web.sh || stop "the browser tests failed (above)"
web_zip=$VORHALT_WEB_BUILD_DIR/vorhalt-$version-web.zip
[ -f "$web_zip" ] || stop "the browser build made no $(basename "$web_zip")"

step "the source"
source_tar=vorhalt-$version.tar.gz
git archive --format=tar --prefix="vorhalt-$version/" HEAD | gzip -9n >"$stage/$source_tar"

# ---- the folder ----------------------------------------------------------------
cp "$deb" "$win_zip" "$web_zip" "$stage/"
files=("$(basename "$deb")" "$(basename "$win_zip")" "$(basename "$web_zip")" "$source_tar")
(cd "$stage" && sha256sum -- "${files[@]}" >SHA256SUMS)
{
    echo "# Vorhalt! $version"
    echo
    echo "Released on $date, from commit $(git rev-parse HEAD)."
    echo
    # The entry's lines without the changelog's indent.
    dpkg-parsechangelog -S Changes | sed -e '1,/^\.$/d' -e 's/^\.$//' -e 's/^  //'
    echo
    echo "## Files"
    echo
    echo "- \`${files[0]}\`: the Debian 12 package (\`sudo apt install ./${files[0]}\`)"
    echo "- \`${files[1]}\`: for 64-bit Windows (unzip, then start \`vorhalt.exe\`)"
    echo "- \`${files[2]}\`: the browser version, a static site for any web server"
    echo "- \`${files[3]}\`: the source"
    echo
    echo "Check a download against \`SHA256SUMS\` with \`sha256sum -c --ignore-missing SHA256SUMS\`."
} >"$stage/RELEASE-NOTES.md"
chmod 755 "$stage"
chmod 644 "$stage"/*
mv -T "$stage" "$dest"

echo "== released vorhalt $version in $dest in $(($(date +%s) - started)) s:"
cat "$dest/SHA256SUMS"
