#!/usr/bin/env bash
# tools/release.sh in small git repositories of its own: its refusals, its
# stops on a failed check, the folder it fills, and the zips of
# tools/lib/release_files.sh. The package, Windows and browser checks are
# stand-ins here that make small files (or fail when told to); the real
# builds and their reproducibility are tools/release_twice.sh's.
# Usage: tests/tools/release_test.sh   (CTest runs it as tools_release_test)
set -uo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
top=$(mktemp -d -t vorhalt-release-test-XXXXXX)
trap 'rm -rf "$top"' EXIT
failures=0
# The fixture's version and the one before (spelt out only in its files: the
# release refuses a tree naming other versions, this one included).
v=2.1.0
old=2.0.0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# A repository with the release tooling, the version files and stand-ins for
# the checks. The stand-ins note each call in $top/calls and do what
# STAND_IN_FAIL (package, windows or web), STAND_IN_SKIP and
# STAND_IN_ZIP_VERSION ask.
make_fixture() { # DIR
    local dir=$1
    mkdir -p "$dir/tools/lib" "$dir/debian" "$dir/dist"
    cp "$source_dir/tools/release.sh" "$source_dir/tools/install_packages.sh" "$dir/tools/"
    cp "$source_dir/tools/lib/release_files.sh" "$dir/tools/lib/"
    cp "$source_dir/.gitignore" "$dir/"
    cat >"$dir/debian/changelog" <<'EOF'
vorhalt (2.1.0) unstable; urgency=medium

  * Faster missiles in city 9.
  * A second line about
    two lines.

 -- The Vorhalt! developers <vorhalt@example.org>  Wed, 16 Dec 2026 09:30:00 +0000

vorhalt (2.0.0) unstable; urgency=medium

  * The older entry.

 -- The Vorhalt! developers <vorhalt@example.org>  Tue, 15 Dec 2026 08:00:00 +0000
EOF
    cat >"$dir/dist/vorhalt.metainfo.xml" <<'EOF'
<component>
  <releases>
    <release version="2.1.0" date="2026-12-16">
    </release>
    <release version="2.0.0" date="2026-12-15"/>
  </releases>
</component>
EOF
    echo "Download vorhalt-$v-win64.zip or vorhalt_${v}_amd64.deb." >"$dir/README.md"
    cat >"$dir/tools/check_package.sh" <<'EOF'
#!/usr/bin/env bash
set -euo pipefail
echo package >>"$STAND_IN_CALLS"
[ "${STAND_IN_FAIL:-}" != package ] || exit 1
[ -z "${STAND_IN_SKIP:-}" ] || echo "  SKIPPED: the install round needs root"
version=$(dpkg-parsechangelog -S Version)
pkg=$VORHALT_BUILD_DIR/stand-in
mkdir -p "$pkg/DEBIAN" "$VORHALT_BUILD_DIR/package"
printf 'Package: vorhalt\nVersion: %s\nArchitecture: %s\nMaintainer: t <t@t>\nDescription: t\n' \
    "$version" "$(dpkg --print-architecture)" >"$pkg/DEBIAN/control"
dpkg-deb --root-owner-group -b "$pkg" \
    "$VORHALT_BUILD_DIR/package/vorhalt_${version}_$(dpkg --print-architecture).deb" >/dev/null
EOF
    local port
    for port in windows:VORHALT_WIN_BUILD_DIR:win64 web:VORHALT_WEB_BUILD_DIR:web; do
        IFS=: read -r name dir_var suffix <<<"$port"
        mkdir -p "$dir/tools/$name"
        cat >"$dir/tools/$name/test_$name.sh" <<EOF
#!/usr/bin/env bash
set -euo pipefail
echo $name >>"\$STAND_IN_CALLS"
[ "\${STAND_IN_FAIL:-}" != $name ] || exit 1
mkdir -p "\$$dir_var"
echo "$name zip" >"\$$dir_var/vorhalt-\${STAND_IN_ZIP_VERSION:-2.1.0}-$suffix.zip"
EOF
    done
    chmod +x "$dir"/tools/*.sh "$dir"/tools/*/test_*.sh
    git -C "$dir" init -q
    commit_all "$dir"
}
commit_all() { # DIR
    git -C "$1" add -A
    git -C "$1" -c user.name=t -c user.email=t@t commit -qm fixture
}

# Runs the release in DIR with the environment given; its output in $out,
# its status in $status, the stand-ins' calls in $calls.
release_in() { # DIR [NAME=VALUE...]
    local dir=$1
    shift
    : >"$top/calls"
    out=$(cd "$dir" && env STAND_IN_CALLS="$top/calls" TMPDIR="$top/tmp" "$@" tools/release.sh 2>&1)
    status=$?
    calls=$(tr '\n' ' ' <"$top/calls")
}
mkdir -p "$top/tmp"
no_leftovers() { # DIR LABEL - no partial folder in release/, nothing in TMPDIR
    local left
    left=$(cd "$1" && find release "$top/tmp" -mindepth 1 -maxdepth 1 -not -name "vorhalt-$v" \
        2>/dev/null)
    [ -z "$left" ] || fail "$2: left behind: $left"
}

# ---- a release ------------------------------------------------------------------
repo=$top/ok
make_fixture "$repo"
release_in "$repo"
folder=$repo/release/vorhalt-$v
if [ "$status" != 0 ]; then
    fail "the release of a clean fixture failed: $out"
else
    expected="RELEASE-NOTES.md SHA256SUMS vorhalt-$v-web.zip vorhalt-$v-win64.zip vorhalt-$v.tar.gz vorhalt_${v}_$(dpkg --print-architecture).deb"
    [ "$(ls "$folder" | tr '\n' ' ')" = "$expected " ] || fail "the folder holds: $(ls "$folder")"
    [ "$calls" = "package windows web " ] || fail "checks run: $calls"
    (cd "$folder" && sha256sum --quiet -c SHA256SUMS) || fail "sha256sum -c SHA256SUMS"
    [ "$(wc -l <"$folder/SHA256SUMS")" = 4 ] || fail "SHA256SUMS covers: $(cat "$folder/SHA256SUMS")"
    [ "$(cat "$folder/vorhalt-$v-win64.zip")" = "windows zip" ] ||
        fail "the Windows zip is not the one the Windows check had"
    # The source: exactly the commit's files, below vorhalt-$v/.
    diff <(git -C "$repo" ls-files | sed "s|^|vorhalt-$v/|" | sort) \
        <(tar tzf "$folder/vorhalt-$v.tar.gz" | grep -v '/$' | sort) >/dev/null ||
        fail "the source tarball holds other files than the commit"
    notes=$(cat "$folder/RELEASE-NOTES.md")
    for want in "# Vorhalt! 2.1.0" "Released on 2026-12-16, from commit $(git -C "$repo" rev-parse HEAD)." \
        "* Faster missiles in city 9." "  two lines."; do
        grep -qxF -- "$want" <<<"$notes" || fail "the notes lack the line '$want': $notes"
    done
    grep -q "older entry" <<<"$notes" && fail "the notes hold an older entry"
    [ -z "$(git -C "$repo" status --porcelain)" ] || fail "the release left the tree unclean"
fi
no_leftovers "$repo" "a release"

# The same version again.
sums=$(cat "$folder/SHA256SUMS" 2>/dev/null)
release_in "$repo"
[ "$status" != 0 ] && grep -q "already released in release/vorhalt-$v" <<<"$out" ||
    fail "a second release of 2.1.0: status $status, $out"
[ -z "$calls" ] || fail "a second release of 2.1.0 ran checks: $calls"
[ "$(cat "$folder/SHA256SUMS" 2>/dev/null)" = "$sums" ] || fail "a second release changed the first one's folder"

# ---- refusals before anything is built ------------------------------------------
# Each: a change to a fresh fixture, and what the refusal must say.
refusal_cases=(
    "untracked file|touch notes.txt|not committed"
    "changed file|echo more >>README.md|not committed"
    "staged file|echo more >>README.md && git add README.md|not committed"
    "UNRELEASED entry|sed -i 1s/unstable/UNRELEASED/ debian/changelog && git commit -qam c|UNRELEASED"
    "AppStream version|sed -i s/2.1.0/2.0.9/ dist/vorhalt.metainfo.xml && git commit -qam c|newest release is"
    "AppStream date|sed -i s/2026-12-16/2026-12-17/ dist/vorhalt.metainfo.xml && git commit -qam c|newest release is"
    "old zip name in a doc|echo 'see vorhalt-$old-web.zip' >>README.md && git commit -qam c|README.md:2:vorhalt-$old"
    "old deb name in a doc|echo 'vorhalt_${old}_amd64.deb' >docs.txt && git add docs.txt && git commit -qm c|docs.txt:1:vorhalt_$old"
)
for case in "${refusal_cases[@]}"; do
    IFS='|' read -r label change says <<<"$case"
    repo=$top/refusal
    rm -rf "$repo"
    make_fixture "$repo"
    (cd "$repo" && git config user.name t && git config user.email t@t && eval "$change") ||
        fail "$label: could not make the change"
    release_in "$repo"
    if [ "$status" = 0 ] || ! grep -qF -- "$says" <<<"$out"; then
        fail "$label: status $status, expected a refusal saying '$says': $out"
    fi
    [ -z "$calls" ] || fail "$label: checks ran before the refusal: $calls"
    [ ! -e "$repo/release/vorhalt-$v" ] || fail "$label: a release folder appeared"
    no_leftovers "$repo" "$label"
done

# ---- stops after a check --------------------------------------------------------
stop_cases=(
    "package check fails|STAND_IN_FAIL=package|the package check failed|package "
    "package check skips|STAND_IN_SKIP=1|skipped a part|package "
    "Windows tests fail|STAND_IN_FAIL=windows|the Windows tests failed|package windows "
    "browser tests fail|STAND_IN_FAIL=web|the browser tests failed|package windows web "
    "zips named for another version|STAND_IN_ZIP_VERSION=$old|made no vorhalt-$v-win64.zip|package windows "
)
for case in "${stop_cases[@]}"; do
    IFS='|' read -r label setting says ran <<<"$case"
    repo=$top/stop
    rm -rf "$repo"
    make_fixture "$repo"
    release_in "$repo" "$setting"
    if [ "$status" = 0 ] || ! grep -qF -- "$says" <<<"$out"; then
        fail "$label: status $status, expected a stop saying '$says': $out"
    fi
    [ "$calls" = "$ran" ] || fail "$label: checks run: '$calls', expected '$ran'"
    [ ! -e "$repo/release/vorhalt-$v" ] || fail "$label: a release folder appeared"
    no_leftovers "$repo" "$label"
done

# ---- the zips --------------------------------------------------------------------
# The same files, made at other times, in another order, with another umask,
# zipped in another time zone: the same bytes.
(
    set -e
    source "$source_dir/tools/lib/release_files.sh"
    cd "$top"
    mkdir -p a/game/sound b/game
    echo exe >a/game/vorhalt.exe && chmod 755 a/game/vorhalt.exe
    echo wav >a/game/sound/shot.wav
    echo text >a/game/README.md
    (
        umask 077
        cd b/game
        echo text >README.md
        touch -d 2001-01-01 README.md
        mkdir sound && echo wav >sound/shot.wav
        echo exe >vorhalt.exe && chmod 700 vorhalt.exe
    )
    fixed_zip a.zip 1797413400 a
    TZ=Asia/Tokyo fixed_zip b.zip 1797413400 b
    cmp -s a.zip b.zip || echo "FAILED: the same files zipped twice differ"
    listing=$(unzip -Z a.zip | sed -n 's/^\([-d]rw[-x]r-[-x]r-[-x]\) .* \(26-Dec-16 09:30\) \(.*\)$/\1 \2 \3/p')
    expected="drwxr-xr-x 26-Dec-16 09:30 game/
-rw-r--r-- 26-Dec-16 09:30 game/README.md
drwxr-xr-x 26-Dec-16 09:30 game/sound/
-rw-r--r-- 26-Dec-16 09:30 game/sound/shot.wav
-rwxr-xr-x 26-Dec-16 09:30 game/vorhalt.exe"
    [ "$listing" = "$expected" ] || echo "FAILED: the zip's members: $(unzip -Z a.zip)"
) | grep . && failures=$((failures + 1))

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "release tests passed"
