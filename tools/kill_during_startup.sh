#!/usr/bin/env bash
# Sends SIGTERM, SIGINT and SIGHUP to the real game at moments spread over
# the first 200 ms of its start, as a player's shell would, and counts how
# each run ended. Every run must end by the signal (before the game read
# state.dat) or with status 0 (it saved), never with an abort or a crash,
# never with Allegro's message, and state.dat must keep its bytes.
#
#   tools/kill_during_startup.sh [rounds]     (default 60, per game)
#
# Runs the source-tree game build/vorhalt and the installed variant
# build/installed/vorhalt (with a private HOME) on a private virtual X
# server. Needs Xvfb.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-60}
for exe in "$repo/build/vorhalt" "$repo/build/installed/vorhalt"; do
    [ -x "$exe" ] || { echo "build the game first (cmake --build build)" >&2; exit 1; }
done

# shellcheck source=lib/game_session.sh
source "$repo/tools/lib/game_session.sh"
trap session_stop EXIT
session_xvfb /dev/null || session_die "Xvfb did not start"
dir=$session_dir
ln -s "$repo/sound" "$dir/sound"
mkdir "$dir/home"
# A background job of a script starts with SIGINT ignored; job control
# starts it as an interactive shell would.
set -m

state="00 07 00 00 00"
status=0
for exe in "$repo/build/vorhalt" "$repo/build/installed/vorhalt"; do
    declare -A outcome=()
    for i in $(seq 0 $((rounds - 1))); do
        sig=$(echo TERM INT HUP | cut -d' ' -f$((i % 3 + 1)))
        delay_ms=$((i * 200 / (rounds - 1)))
        printf '\000\007\000\000\000' >"$dir/state.dat"
        : >"$dir/stderr"
        session_launch "$dir" stderr env HOME="$dir/home" "$exe"
        sleep "$(awk "BEGIN{print $delay_ms / 1000}")"
        kill -"$sig" "$session_game" 2>/dev/null || true
        rc=0
        wait "$session_game" 2>/dev/null || rc=$?
        session_game=
        got=$(od -An -tx1 "$dir/state.dat" | tr -s ' ' | sed 's/^ //; s/ $//')
        case $rc in
        0) what="exit 0 (saved)" ;;
        129 | 130 | 143) what="ended by the signal ($rc)" ;;
        *) what="status $rc"; status=1 ;;
        esac
        if [ "$got" != "$state" ]; then
            what="$what, state.dat '$got'"
            status=1
        fi
        if grep -q Allegro "$dir/stderr"; then
            what="$what, Allegro's message"
            status=1
        fi
        outcome[$what]=$((${outcome[$what]:-0} + 1))
    done
    echo "${exe#"$repo"/}: $rounds runs"
    for what in "${!outcome[@]}"; do
        echo "  ${outcome[$what]} x $what"
    done
    unset outcome
done
exit $status
