#!/usr/bin/env bash
# One end-to-end run of the Windows release under Wine on a private Xvfb:
# unzips the zip into a scratch directory, starts vorhalt.exe there, holds
# F12, then Escape, and checks that the game exited 0, that state.dat holds
# the expected five bytes (no temporary file left) and that every screenshot
# is a complete 640x480 8-bit BMP with the game's palette.
#     tools/windows/e2e_windows.sh ZIP
#         no state.dat beforehand: the defaults 00 01 00 00 00 are written
#     tools/windows/e2e_windows.sh ZIP 040a000000 000a000000
#         state.dat given as hex bytes, and what it must hold afterwards
#     tools/windows/e2e_windows.sh --in 'Spiele/Vorhält' ZIP ...
#         the game unzipped into that folder (UTF-8) inside the scratch one
#     tools/windows/e2e_windows.sh --full-disk ZIP 0007000000 0007000000
#         the game on a small file system that is then filled: no shot and
#         no partial file, state.dat as it was, and stderr naming the full
#         disk for both (needs the right to mount; SKIPPED otherwise)
# Prints one line and exits 0 on success; on failure says why and exits 1.
set -euo pipefail
source "$(dirname "$0")/common.sh"

# shellcheck source=../lib/game_session.sh
source "$repo_root/tools/lib/game_session.sh"

# The screenshot checker, from the native build.
build=${VORHALT_BUILD_DIR:-$repo_root/build}
shot_check=$build/shot_check
if [ ! -x "$shot_check" ]; then
    cmake -S "$repo_root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --target shot_check -j "$(nproc)" >/dev/null
fi
# Wine names its windows after the title but gives them a class of its own.
# Xvfb without a window manager gives the focus to the window under the
# pointer; forcing the X focus instead made Wine's Allegro hang at exit.
session_window_query=(--name '^(Vorhalt!|vorhalt)$')
session_focus_by=pointer

folder=
full_disk=false
while :; do
    case "${1:-}" in
    --in)
        folder=$2
        shift 2
        ;;
    --full-disk)
        full_disk=true
        shift
        ;;
    *) break ;;
    esac
done
zip=$1
state_hex=${2:-}
expected_state=${3:-0001000000}

game_dir=
game_log=
disk=
cleanup() {
    # Lazily: the game may still hold files there when a check failed.
    [ -z "$disk" ] || umount -l "$disk" 2>/dev/null || true
    [ -z "${VORHALT_KEEP_E2E:-}" ] || session_dir=
    session_stop
    # Wine's server outlives the game by a few seconds; the next run must not
    # meet it half-way down.
    timeout 30 wineserver -w 2>/dev/null || true
}
trap cleanup EXIT

fail() {
    echo "windows e2e: FAIL: $*" >&2
    [ -f "$game_log" ] && grep -a -v '^ALSA lib' "$game_log" | tail -n 20 >&2
    exit 1
}

# Waits up to $1 seconds for the command that follows to succeed.
wait_for() {
    local limit=$1 i
    shift
    for ((i = 0; i < limit * 10; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

session_scratch
root=$session_dir
if $full_disk; then
    mkdir "$session_dir/disk"
    if ! mount -t tmpfs -o size=4m tmpfs "$session_dir/disk" 2>/dev/null; then
        echo "windows e2e: SKIPPED full disk (no small file system can be mounted here)"
        exit 0
    fi
    disk=$session_dir/disk
    root=$disk
fi
mkdir -p "$root/$folder"
unzip -q "$zip" -d "$root/$folder"
game_dir=$(dirname "$(find "$root" -name vorhalt.exe | head -n1)")
# Off the full disk, where it would stay empty.
game_log=$game_dir/game.log
$full_disk && game_log=$session_dir/game.log
[ -f "$game_dir/vorhalt.exe" ] || fail "no vorhalt.exe in $zip"
if [ -n "$state_hex" ]; then
    printf "$(sed 's/../\\x&/g' <<<"$state_hex")" >"$game_dir/state.dat"
fi
if $full_disk; then
    head -c 8M /dev/zero >"$disk/filler" 2>/dev/null || true
    [ "$(df -k --output=avail "$disk" | tail -n1 | tr -d ' ')" = 0 ] || fail "the disk is not full"
fi

session_xvfb || fail "Xvfb did not start"
session_launch "$game_dir" "$game_log" wine vorhalt.exe
session_find_window 60 60 || fail "the game window did not appear"
geometry=$(xdotool getwindowgeometry "$session_window" | sed -n 's/^ *Geometry: //p')
[ "$geometry" = 640x480 ] || fail "window is $geometry, not 640x480"

session_focus
sleep 0.5
session_hold F12
if $full_disk; then
    wait_for 20 grep -aq 'screenshot not saved (.*: No space left on device)' "$game_log" ||
        fail "no message naming the full disk for the shot"
else
    # A press can be lost to a busy machine (as session_quit knows): F12
    # again while no shot has appeared.
    for press in 2 3; do
        wait_for 10 test -s "$game_dir/shot0000.bmp" && break
        echo "windows e2e: no shot 10 s after F12; pressing it again (press $press)" >&2
        session_hold F12
    done
    wait_for 10 test -s "$game_dir/shot0000.bmp" || fail "F12 saved no screenshot"
fi
# Escape again while the game runs on: a busy machine loses presses to Wine
# as it does F12 (a second one on the title quits just the same).
session_quit 3 15 || fail "the game did not exit after Escape"
[ "$session_status" = 0 ] || fail "the game exited with status $session_status"

# --- what it left behind ---------------------------------------------------------
state=$(od -An -tx1 -v "$game_dir/state.dat" 2>/dev/null | tr -d ' \n')
[ "$state" = "$expected_state" ] || fail "state.dat holds '$state', not '$expected_state'"
if $full_disk; then
    grep -aq '^vorhalt: state.dat not saved (No space left on device)' "$game_log" ||
        fail "no message naming the full disk for state.dat"
fi
leftovers=
for entry in "$game_dir"/*; do
    name=$(basename "$entry")
    [[ $name =~ ^(vorhalt\.exe|sound|README\.md|LICENSE|game\.log|state\.dat|shot[0-9]{4}\.bmp)$ ]] ||
        leftovers="$leftovers $name"
done
[ -z "$leftovers" ] || fail "unexpected files: $leftovers"

# Every shot as the tests' reader checks it, by a native program built from
# the same code.
shopt -s nullglob
shot_files=("$game_dir"/shot*.bmp)
if [ ${#shot_files[@]} -gt 0 ]; then
    problems=$("$shot_check" 640 480 "${shot_files[@]}") || fail "bad screenshot: $problems"
fi
shot_count=${#shot_files[@]}
$full_disk && [ "$shot_count" != 0 ] && fail "$shot_count screenshot(s) on a full disk"
where=${folder:+ in $folder}
$full_disk && where="$where on a full disk"
echo "windows e2e: ok$where (exit 0, state.dat $state, $shot_count screenshot(s) checked)"
