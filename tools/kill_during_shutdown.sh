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
exe=$repo/build/vorhalt
[ -x "$exe" ] || { echo "build the game first (cmake --build build)" >&2; exit 1; }

dir=$(mktemp -d /tmp/vorhalt-kill-XXXXXX)
cp "$exe" "$dir/vorhalt"
ln -s "$repo/sound" "$dir/sound"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 100); do
    [ -s "$dir/display" ] && break
    sleep 0.05
done
export DISPLAY=:$(head -n1 "$dir/display")

old="00 07 00 00 00"
new="01 07 00 00 00"
now_ms() { date +%s%3N; }
focus() {
    local w
    w=$(timeout 20 xdotool search --sync --class Vorhalt | tail -n1)
    xdotool windowfocus --sync "$w" mousemove --window "$w" 20 20 >/dev/null 2>&1 || true
}
key() { # KEY: held for 0.15 s so one 20 ms update surely sees it
    focus
    xdotool keydown "$1"
    sleep 0.15
    xdotool keyup "$1"
}

# round DELAY_MS: kill that long after Escape goes down (-1: never)
round() {
    printf '\000\007\000\000\000' >"$dir/state.dat"
    (cd "$dir" && exec ./vorhalt >/dev/null 2>&1) &
    local game=$!
    focus
    sleep 1 # the window comes up before the loop runs
    key Return
    sleep 1.5 # the mode switch
    focus
    xdotool keydown Escape
    local pressed
    pressed=$(now_ms)
    (sleep 0.15; xdotool keyup Escape 2>/dev/null || true) &
    local keyup=$!
    if [ "$1" -ge 0 ]; then
        sleep "$(awk "BEGIN{print $1 / 1000}")"
        kill -KILL $game 2>/dev/null || true
    fi
    wait $game 2>/dev/null || true
    shutdown_ms=$(($(now_ms) - pressed))
    wait $keyup
    od -An -tx1 "$dir/state.dat" | tr -s ' ' | sed 's/^ //; s/ $//'
}

round -1 >"$dir/clean"
clean=$(cat "$dir/clean")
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
