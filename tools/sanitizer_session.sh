#!/usr/bin/env bash
# Plays a scripted session of the real game on a private virtual X server and
# reports what the sanitizers or valgrind saw:
#
#   tools/sanitizer_session.sh san        # build-san/: AddressSanitizer + UBSan (+ leaks)
#   tools/sanitizer_session.sh valgrind   # build/ under valgrind --leak-check=full
#   tools/sanitizer_session.sh native     # build/ as it is, to check the script's timing
#
# The session: the title, the controls page, Enter and F2 through full screen
# at 640x480 and 1024x768 and back to a window, a screenshot, a game of three
# low launches (one steered) that all hit the ground, the game-over screen, a
# second game left with Escape while aiming, and Escape on the title. It ends
# with the game's own exit, so shutdown and state.dat are covered too.
#
# Needs Xvfb and xdotool (valgrind for that mode). VORHALT_SESSION_SLOWDOWN
# stretches every wait (defaults: native 1, san 2, valgrind 3). Screenshots
# and logs are kept in VORHALT_SESSION_OUT (default /tmp/vorhalt-session-<mode>).
# Exit status 0 only when the game exited by itself with status 0, wrote a
# 5-byte state.dat for a window, and nothing was reported.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-san}

case $mode in
san)
    build=$repo/build-san
    slow=${VORHALT_SESSION_SLOWDOWN:-2}
    cmake -S "$repo" -B "$build" -DVORHALT_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    ;;
valgrind | native)
    build=$repo/build
    [ "$mode" = valgrind ] && slow=${VORHALT_SESSION_SLOWDOWN:-3} || slow=${VORHALT_SESSION_SLOWDOWN:-1}
    [ -f "$build/CMakeCache.txt" ] || cmake -S "$repo" -B "$build" >/dev/null
    ;;
*)
    echo "usage: $0 san|valgrind|native" >&2
    exit 2
    ;;
esac
cmake --build "$build" -j 2 --target vorhalt >/dev/null

out=${VORHALT_SESSION_OUT:-/tmp/vorhalt-session-$mode}
rm -rf "$out"
mkdir -p "$out"
log=$out/game.log
# shellcheck source=lib/game_session.sh
source "$repo/tools/lib/game_session.sh"
trap session_stop EXIT
session_prepare "" "$build/vorhalt" # screenshots go beside the executable
session_xvfb "$out/xvfb.log" || session_die "Xvfb did not start"

case $mode in
san)
    # Leaks are checked at exit; only ALSA's configuration (kept by
    # install_sound for the life of the process) is suppressed.
    export ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:abort_on_error=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=0
    export LSAN_OPTIONS=suppressions=$repo/tests/lsan.supp:print_suppressions=0
    runner=()
    ;;
valgrind)
    runner=(valgrind --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite
        --num-callers=40 --suppressions="$repo/tools/valgrind.supp" --log-file="$out/valgrind.log")
    ;;
native)
    runner=()
    ;;
esac

start=$(date +%s)
session_launch "$session_dir" "$log" "${runner[@]}" ./vorhalt

wait_s() { sleep "$(awk "BEGIN{print $1 * $slow}")"; }
find_window() { # any window: after a mode switch the newest is the full-screen one
    session_find_window $((20 * slow)) 0 || session_die "the game window did not appear"
}
# Starts a game and holds Space from the city banner into the target sweep,
# which then ends at its first update; the aiming screen waits for the release.
start_game() {
    session_hold space 0.15
    sleep 1 # the banner runs for 2 s at least
    session_keydown space
    wait_s 3
    shot "$1"
    session_keyup space
    wait_s 0.5
}
step() { echo "[$(($(date +%s) - start))s] $*"; }
shot() { # keeps the screenshot just taken as NAME.bmp
    session_hold F12 0.1
    wait_s 0.5
    local last
    last=$(session_shots | tail -n1)
    if [ -n "$last" ]; then mv "$last" "$out/$1.bmp"; else echo "   no screenshot for $1"; fi
}
switch() { # KEY: a mode switch rebuilds the window
    session_hold "$1" 0.15
    wait_s 2
    find_window
}

find_window
step "title"
wait_s 3
shot title
step "controls"
session_hold k 0.15
wait_s 1
shot controls
session_hold space 0.15
wait_s 1
step "Enter: full screen 640x480"
switch Return
step "F2: full screen 1024x768"
switch F2
shot fullscreen-1024
step "F2: full screen 640x480"
switch F2
step "Enter: window"
switch Return

step "game 1: city banner, then the target sweep cut short with Space"
start_game aiming
for flight in 1 2 3; do
    step "flight $flight"
    session_hold Down "$(awk "BEGIN{print 0.3 * $slow}")" # raise the aim a little
    session_hold space 0.3                             # a low launch: it lands before the city
    if [ $flight = 2 ]; then session_hold Left "$(awk "BEGIN{print 0.4 * $slow}")"; fi
    wait_s 3
    [ $flight = 3 ] || shot "after-flight-$flight"
done
shot game-over
step "back to the title"
session_hold space 0.15
wait_s 2
step "game 2, left with Escape while aiming"
start_game aiming-2
session_hold Escape 0.15
wait_s 2
shot title-again
step "Escape on the title: quit"
status=0
if ! session_quit 1 $((60 * slow)); then
    echo "FAIL: the game did not exit after Escape"
    status=1
fi
rc=$session_status
step "game exited with status $rc"
[ "$rc" = 0 ] || status=1
cp "$session_dir/state.dat" "$out/state.dat" 2>/dev/null || true
state=$(od -An -tx1 "$session_dir/state.dat" 2>/dev/null | tr -s ' ' || true)
echo "state.dat:$state"
if [ "$(stat -c %s "$session_dir/state.dat" 2>/dev/null)" != 5 ] || [ "${state:1:2}" != 00 ]; then
    echo "FAIL: state.dat is not 5 bytes for a window (a mode switch was missed?)"
    status=1
fi

case $mode in
san)
    reports=$(grep -cE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$log" || true)
    echo "sanitizer reports: $reports (log: $log)"
    [ "$reports" = 0 ] || status=1
    ;;
valgrind)
    grep -E 'ERROR SUMMARY|definitely lost|indirectly lost|possibly lost|still reachable|suppressed:' \
        "$out/valgrind.log" | sed 's/^==[0-9]*== */valgrind: /'
    grep -q 'ERROR SUMMARY: 0 errors' "$out/valgrind.log" || status=1
    ;;
esac
echo "screenshots and logs: $out"
exit $status
