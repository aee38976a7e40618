#!/usr/bin/env bash
# Kills the real game with SIGKILL at random moments of its shutdown and
# checks that state.dat is always the old or the new five bytes.
#
#   tools/kill_during_shutdown.sh [rounds]     (default 30)
#
# Each round starts build/vorhalt on a private virtual X server with
# state.dat = 00 07 00 00 00 (window, highest city 7), presses Enter (full
# screen, so the file written at shutdown becomes 01 07 00 00 00), then
# Escape, and kills the game after a random delay spread over the time a
# clean shutdown takes (measured in a first round that is not killed).
# Needs Xvfb and xdotool.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-30}
# shellcheck source=lib/game_session.sh
source "$repo/tools/lib/game_session.sh"
trap session_stop EXIT
session_prepare
session_xvfb /dev/null || session_die "Xvfb did not start"

old="00 07 00 00 00"
new="01 07 00 00 00"
now_ms() { date +%s%3N; }
# Any window: after Enter the newest is the full-screen one.
find_window() { session_find_window 20 0 || session_die "the game window did not appear"; }

# round DELAY_MS: kill that long after Escape goes down (-1: never)
round() {
    printf '\000\007\000\000\000' >"$session_dir/state.dat"
    session_launch "$session_dir" /dev/null ./vorhalt
    find_window
    sleep 1 # the window comes up before the loop runs
    session_hold Return
    sleep 1.5 # the mode switch
    find_window
    session_keydown Escape
    local pressed
    pressed=$(now_ms)
    (sleep 0.15; session_keyup Escape 2>/dev/null || true) &
    local keyup=$!
    if [ "$1" -ge 0 ]; then
        sleep "$(awk "BEGIN{print $1 / 1000}")"
        kill -KILL "$session_game" 2>/dev/null || true
    fi
    wait "$session_game" 2>/dev/null || true
    session_game=
    shutdown_ms=$(($(now_ms) - pressed))
    wait $keyup
    od -An -tx1 "$session_dir/state.dat" | tr -s ' ' | sed 's/^ //; s/ $//'
}

round -1 >"$session_dir/clean"
clean=$(cat "$session_dir/clean")
[ "$clean" = "$new" ] || { echo "a clean run wrote '$clean', expected '$new'" >&2; exit 1; }
span=$((shutdown_ms + 20))
echo "clean exit ${shutdown_ms} ms after Escape went down; killing within ${span} ms"

status=0
olds=0
news=0
for i in $(seq "$rounds"); do
    delay=$((RANDOM % span))
    got=$(round "$delay")
    case $got in
    "$old") olds=$((olds + 1)) ;;
    "$new") news=$((news + 1)) ;;
    *)
        echo "round $i, killed after $delay ms: state.dat is '$got'"
        status=1
        ;;
    esac
done
echo "$rounds rounds: $olds left the old state.dat, $news the new one, $((rounds - olds - news)) anything else"
exit $status
