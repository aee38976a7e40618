#!/usr/bin/env bash
# Builds the Debian package twice from copies of the source tree in two
# different directories and checks it:
#  - the two .deb files are byte for byte the same (reproducible build);
#  - lintian (Debian's default profile) reports no error and no warning;
#  - dpkg-deb -c lists exactly the files below;
#  - desktop-file-validate, appstreamcli validate --no-net and
#    man --warnings pass on the files in the package;
#  - hardening-check finds PIE, RELRO, immediate binding, the stack
#    protector and fortified functions in the game;
#  - as root with apt: installs the package with apt-get, plays it as an
#    unprivileged user (nobody) on a private Xvfb from a shell and from the
#    desktop entry's Exec, checks sound, screenshots, window and state.dat,
#    then purges it and checks that every file it installed is gone.
# The install round is skipped, and says so, where it cannot run (not root,
# no apt-get, or a vorhalt package already installed: a player's own game is
# never touched). The .deb is left in $VORHALT_BUILD_DIR/package/ (default
# build/package/). Run by ./test.sh after the tests.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"

"$repo/tools/install_packages.sh" build-essential debhelper dpkg-dev cmake pkg-config \
    liballegro4-dev libasound2-dev libx11-dev lintian desktop-file-utils appstream man-db devscripts xvfb xauth xdotool \
    x11-utils

version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)
deb_name=vorhalt_${version}_${arch}.deb
out=$(realpath -m "${VORHALT_BUILD_DIR:-build}")/package
work=$(mktemp -d /tmp/vorhalt-package-XXXXXX)
# shellcheck source=lib/game_session.sh
source "$repo/tools/lib/game_session.sh"
source "$repo/tools/lib/release_files.sh"
cleanup() {
    session_stop
    rm -rf "$work"
}
trap cleanup EXIT

failures=()
pass() { echo "  ok: $*"; }
fail() {
    echo "  FAILED: $*"
    failures+=("$*")
}
started=$(date +%s)

# ---- two builds in different directories -----------------------------------
build_in() {
    copy_source "$repo" "$1"
    (cd "$1" && dpkg-buildpackage -us -uc -b) >"$1.log" 2>&1 || {
        tail -n 40 "$1.log"
        echo "dpkg-buildpackage failed in $1 (log above)" >&2
        exit 1
    }
}
echo "== building $deb_name twice"
build_in "$work/first/vorhalt"
build_in "$work/second/elsewhere/vorhalt-$version"
deb=$work/first/$deb_name
if cmp -s "$deb" "$work/second/elsewhere/$deb_name"; then
    pass "two builds in different directories gave identical .deb files"
else
    fail "the two builds differ (not reproducible)"
fi
mkdir -p "$out"
cp "$deb" "$out/"
pass "built $out/$deb_name ($(stat -c %s "$deb") bytes) in $(($(date +%s) - started)) s"
grep -q -- '-D_FORTIFY_SOURCE=2' "$work/first/vorhalt.log" || fail "compiled without Debian's flags"

# ---- lintian ------------------------------------------------------------------
echo "== lintian"
lintian_out=$(lintian --display-info "$deb" 2>&1 | grep -v '^running with root privileges' || true)
echo "${lintian_out:-  (no tags)}"
if grep -qE '^[EW]: ' <<<"$lintian_out"; then
    fail "lintian reports errors or warnings"
else
    pass "lintian: no errors, no warnings"
fi

# ---- contents -----------------------------------------------------------------
echo "== contents"
expected_files=(
    ./usr/games/vorhalt
    ./usr/lib/games/vorhalt/vorhalt
    ./usr/share/applications/vorhalt.desktop
    ./usr/share/doc/vorhalt/changelog.gz
    ./usr/share/doc/vorhalt/copyright
    ./usr/share/games/vorhalt/sound/bonus.wav
    ./usr/share/games/vorhalt/sound/bounce.wav
    ./usr/share/games/vorhalt/sound/pulse.wav
    ./usr/share/games/vorhalt/sound/shot.wav
    ./usr/share/games/vorhalt/sound/start.wav
    ./usr/share/icons/hicolor/128x128/apps/vorhalt.png
    ./usr/share/icons/hicolor/16x16/apps/vorhalt.png
    ./usr/share/icons/hicolor/24x24/apps/vorhalt.png
    ./usr/share/icons/hicolor/256x256/apps/vorhalt.png
    ./usr/share/icons/hicolor/32x32/apps/vorhalt.png
    ./usr/share/icons/hicolor/48x48/apps/vorhalt.png
    ./usr/share/icons/hicolor/64x64/apps/vorhalt.png
    ./usr/share/icons/hicolor/scalable/apps/vorhalt.svg
    ./usr/share/man/man6/vorhalt.6.gz
    ./usr/share/metainfo/io.github.vorhalt.Vorhalt.metainfo.xml
)
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ { print $6 }' <<<"$listing" | sort)
dirs=$(awk '$1 ~ /^d/ { print $6 }' <<<"$listing" | sed 's:/$::' | sort)
# Every directory listed must lead to one of the files.
wanted_dirs=$(for f in "${expected_files[@]}"; do
    d=$f
    while [ "$d" != . ]; do
        d=$(dirname "$d")
        echo "$d"
    done
done | sort -u)
if [ "$files" = "$(printf '%s\n' "${expected_files[@]}" | sort)" ] && [ "$dirs" = "$wanted_dirs" ]; then
    pass "dpkg-deb -c: exactly the ${#expected_files[@]} expected files and their directories"
else
    fail "dpkg-deb -c lists other paths"
    diff <(printf '%s\n' "${expected_files[@]}" | sort) <(echo "$files") || true
    diff <(echo "$wanted_dirs") <(echo "$dirs") || true
fi
grep -q '^ Depends:.*liballegro4' < <(dpkg-deb -I "$deb") &&
    pass "Depends (from shlibs): $(dpkg-deb -f "$deb" Depends)" ||
    fail "Depends does not name the Allegro runtime"

# ---- validators on the packaged files -----------------------------------------
echo "== validators"
tree=$work/tree
dpkg-deb -x "$deb" "$tree"
if desktop-file-validate "$tree/usr/share/applications/vorhalt.desktop"; then
    pass "desktop-file-validate"
else
    fail "desktop-file-validate"
fi
if appstreamcli validate --no-net "$tree/usr/share/metainfo/io.github.vorhalt.Vorhalt.metainfo.xml"; then
    pass "appstreamcli validate --no-net"
else
    fail "appstreamcli validate --no-net"
fi
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l \
    "$tree/usr/share/man/man6/vorhalt.6.gz" 2>&1 >/dev/null || echo "man failed")
if [ -z "$man_warnings" ]; then
    pass "man --warnings: nothing to say"
else
    fail "man --warnings: $man_warnings"
fi
hardening=$(hardening-check "$tree/usr/lib/games/vorhalt/vorhalt" || true)
missing_hardening=
for feature in 'Position Independent Executable' 'Stack protected' 'Fortify Source functions' \
    'Read-only relocations' 'Immediate binding'; do
    grep -q "^ $feature: yes" <<<"$hardening" || missing_hardening+="$feature; "
done
if [ -z "$missing_hardening" ]; then
    pass "hardening-check: PIE, stack protector, fortify, RELRO, immediate binding"
else
    echo "$hardening"
    fail "hardening-check misses: $missing_hardening"
fi

# ---- install, play, purge -----------------------------------------------------
install_round() {
    if [ "$(id -u)" != 0 ]; then
        echo "  SKIPPED: the install round needs root (apt-get install, a player account)"
        return
    fi
    if ! command -v apt-get >/dev/null; then
        echo "  SKIPPED: no apt-get on this machine"
        return
    fi
    # One round at a time on a machine: another run's purge would pull the
    # game away under this one's player.
    mkdir -p /run/lock
    exec 9>/run/lock/vorhalt-package-round.lock
    flock 9
    if dpkg -s vorhalt >/dev/null 2>&1; then
        echo "  SKIPPED: a vorhalt package is already installed here; it is left alone"
        return
    fi

    cp "$deb" "$work/$deb_name"
    # Here the Allegro runtime came with the build dependencies; apt must find
    # it by itself on a machine without it. Asked of apt against this
    # machine's package status less the runtime and what needs it.
    perl -00 -ne 'push @p, $_; END {
        my %gone = ("liballegro4.4" => 1); my $more = 1;
        while ($more) { $more = 0;
            for (@p) { my ($n) = /^Package: (\S+)/m; next if $gone{$n};
                my $d = join " ", /^(?:Pre-)?Depends: (.*)$/mg;
                if (grep { $gone{$_} } $d =~ /([a-z0-9][a-z0-9+.-]+)/g) { $gone{$n} = 1; $more = 1 } } }
        print grep { my ($n) = /^Package: (\S+)/m; !$gone{$n} } @p }' \
        /var/lib/dpkg/status >"$work/status-without-allegro"
    local plan
    plan=$(apt-get -s -o Dir::State::status="$work/status-without-allegro" install \
        "$work/$deb_name" 2>&1 || true)
    if grep -q '^Inst liballegro4\.4 ' <<<"$plan"; then
        pass "apt-get install brings the Allegro runtime where it is missing (simulated)"
    else
        fail "apt-get install would not bring the Allegro runtime"
    fi
    if DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y \
        "$work/$deb_name" >"$work/apt-install.log" 2>&1; then
        pass "apt-get install ./$deb_name"
    else
        cat "$work/apt-install.log"
        fail "apt-get install ./$deb_name"
        return
    fi
    dpkg -s liballegro4.4 2>/dev/null | grep -q '^Status: install ok installed' &&
        pass "the Allegro runtime is installed" || fail "the Allegro runtime is missing"
    play_as_player
    if DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 purge -y vorhalt \
        >"$work/apt-purge.log" 2>&1; then
        pass "apt-get purge vorhalt"
    else
        cat "$work/apt-purge.log"
        fail "apt-get purge vorhalt"
    fi
    local left=
    for f in "${expected_files[@]}" ./usr/lib/games/vorhalt ./usr/share/games/vorhalt \
        ./usr/share/doc/vorhalt; do
        [ -e "${f#.}" ] && left+="${f#.} "
    done
    if [ -z "$left" ] && ! dpkg -s vorhalt >/dev/null 2>&1; then
        pass "after the purge no file of the package is left"
    else
        fail "left after the purge: ${left:-dpkg still knows vorhalt}"
    fi
}

# The game as an unprivileged player: nobody, with a home of its own in the
# work directory, on a private X server, started through a shell from its home.
player=nobody
run_player() { # COMMAND [NAME=VALUE...] - starts COMMAND through sh as the player
    local cmd=$1
    shift
    session_launch "$home" "$home/game.log" runuser -u "$player" -- env -i HOME="$home" \
        PATH=/usr/local/bin:/usr/bin:/bin:/usr/games DISPLAY="$session_display" LANG=C.UTF-8 "$@" \
        sh -c "$cmd"
}
# Peak-to-peak swing of the 16-bit samples in ALSA's capture; Allegro writes
# them unsigned into a file labelled signed, so they are read unsigned.
wav_swing() {
    [ -s "$1" ] || { echo 0; return; }
    od -An -v -tu2 -j 44 -w2 "$1" | sort -n | sed -n '1p;$p' | tr '\n' ' ' |
        awk '{ print $2 - $1 }'
}

# Finds the window of the game run_player started; fails (and ends the
# game) when none appears.
await_window() { # LABEL
    session_find_window 20 20 && return 0
    fail "$1: no window (log: $(tail -n 3 "$home/game.log" 2>/dev/null))"
    session_stop_game
    return 1
}

# F12 once the title has risen into view, then Escape; sets exit_status.
shoot_and_quit() {
    sleep 1.5
    session_hold F12
    sleep 0.5
    session_quit 3 4 || true
    exit_status=$session_status
}

play_as_player() {
    home=$work/home
    mkdir -p "$home"
    printf 'pcm.!default { type file; slave.pcm "null"; file "%s"; format "wav" }\n' \
        "$home/capture.wav" >"$home/.asoundrc"
    chown -R "$player" "$home"
    chmod 711 "$work"
    if ! session_xvfb "$work/xvfb.log"; then
        fail "Xvfb did not start"
        return 0
    fi
    local state=$home/.local/state/vorhalt

    # First start: `vorhalt` typed into a shell.
    run_player vorhalt
    await_window "vorhalt from a shell" || return 0
    local props
    props=$(xprop -id "$session_window" WM_CLASS WM_NAME)
    [ "$props" = $'WM_CLASS(STRING) = "vorhalt", "Vorhalt"\nWM_NAME(STRING) = "Vorhalt!"' ] &&
        pass "window: title Vorhalt!, class Vorhalt" || fail "window properties: $props"
    shoot_and_quit
    [ "$exit_status" = 0 ] && pass "vorhalt from a shell ran as $player and quit with Escape" ||
        fail "vorhalt from a shell: exit status $exit_status"
    [ "$(od -An -tu1 "$state/state.dat" 2>/dev/null | tr -s ' ')" = " 0 1 0 0 0" ] &&
        pass "state.dat written into ~/.local/state/vorhalt" ||
        fail "no state.dat in ~/.local/state/vorhalt"
    local swing
    swing=$(wav_swing "$home/capture.wav")
    [ "$swing" -gt 2000 ] && pass "the start sound was played (swing $swing)" ||
        fail "no sound was played (swing $swing)"
    ls "$home/Pictures/Vorhalt"/shot0000.bmp >/dev/null 2>&1 &&
        pass "F12 saved ~/Pictures/Vorhalt/shot0000.bmp" ||
        fail "F12 saved nothing in ~/Pictures/Vorhalt/ (found: $(cd "$home" &&
            find . -name 'shot*.bmp' | tr '\n' ' '))"

    # Second start: the desktop entry's Exec, with another pictures directory
    # and a saved state to keep (high resolution remembered, city 7).
    local exec
    exec=$(sed -n 's/^Exec=//p' /usr/share/applications/vorhalt.desktop)
    printf '\002\007\000\000\000' >"$state/state.dat"
    touch -d 2000-01-01 "$state/state.dat"
    run_player "$exec" XDG_PICTURES_DIR="$home/shots"
    await_window "the desktop entry's Exec ($exec)" || return 0
    shoot_and_quit
    [ "$exit_status" = 0 ] && pass "the desktop entry's Exec ($exec) ran and quit" ||
        fail "the desktop entry's Exec: exit status $exit_status"
    [ "$(od -An -tu1 "$state/state.dat" | tr -s ' ')" = " 2 7 0 0 0" ] &&
        [ "$(stat -c %Y "$state/state.dat")" -gt 946684800 ] &&
        pass "state.dat read back and written again on the next start" ||
        fail "state.dat was not kept across starts"
    ls "$home/shots/Vorhalt"/shot0000.bmp >/dev/null 2>&1 &&
        pass "F12 saved \$XDG_PICTURES_DIR/Vorhalt/shot0000.bmp" ||
        fail "F12 saved nothing in \$XDG_PICTURES_DIR/Vorhalt/"
    session_stop
}

echo "== install, play as a player, purge"
install_round

echo "== package checks took $(($(date +%s) - started)) s"
if [ ${#failures[@]} -gt 0 ]; then
    echo "package checks FAILED:"
    printf '  - %s\n' "${failures[@]}"
    exit 1
fi
echo "package checks passed"
