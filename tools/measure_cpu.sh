#!/usr/bin/env bash
# Runs the real game on a private Xvfb and measures, on the title, during the
# target reveal and while aiming, the game process's own CPU use (time on a
# CPU of all its threads over wall time, from /proc/PID/task/*/schedstat; the
# main thread, which updates, draws and presents, is shown apart from
# Allegro's timer and X input threads) and the update rate it achieves (from
# the pass counts it writes to the file named by VORHALT_STATS). The X
# server's CPU use is shown beside it: it does the other half of presenting
# each frame.
#
# Usage: tools/measure_cpu.sh [-s SECONDS] [-m window|high|both] [-l]
#   -s  length of each measurement (default 20)
#   -m  640x480 window, full screen at 1024x768 (state.dat flags 3), or both
#   -l  keep one extra busy loop running (`yes`), loading the other core
#
# The reveal lasts 5 s per city, so its figure sums several reveals of city 1
# (Escape back to the title, Space again). Aiming is over city 1, the only
# city reachable without playing; the in-process frame benchmark
# (build/vorhalt_bench --benchmark_filter=BM_Frame) covers city 30.
set -euo pipefail
# shellcheck source=lib/game_session.sh
source "$(dirname "$0")/lib/game_session.sh"

seconds=20
modes=both
load=0
while getopts "s:m:l" opt; do
    case $opt in
    s) seconds=$OPTARG ;;
    m) modes=$OPTARG ;;
    l) load=1 ;;
    *) sed -n '2,17p' "$0" >&2; exit 2 ;;
    esac
done

export VORHALT_STATS=run_stats.txt # relative: the game runs in the session directory
# Only the measurement variant reads VORHALT_STATS.
export VORHALT_EXE=${VORHALT_EXE:-$session_repo/build/vorhalt_measure}
load_pid=

cleanup() {
    [ -n "$load_pid" ] && kill "$load_pid" 2>/dev/null || true
    session_stop
}
trap cleanup EXIT

# Nanoseconds on a CPU of all threads of a process, or of one thread.
cpu_ns() {
    cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { printf "%.0f", s }'
}
thread_ns() {
    awk '{ print $1 }' "/proc/$1/task/$1/schedstat"
}

# One sample: wall seconds, game, game main thread and X server CPU
# nanoseconds, passes, drawn frames and the game's own clock.
sample() {
    local stats
    for _ in 1 2 3; do
        stats=$(cat "$session_dir/$VORHALT_STATS" 2>/dev/null || true)
        [ "$(wc -w <<<"$stats")" = 4 ] && break
        sleep 0.01
    done
    echo "$(date +%s.%N) $(cpu_ns "$session_game") $(thread_ns "$session_game")" \
        "$(cpu_ns "$session_xvfb") $stats"
}

# Sums of the differences between pairs of samples.
totals="0 0 0 0 0 0 0" # wall, game, main thread, X, passes, drawn, game clock
reset_totals() {
    totals="0 0 0 0 0 0 0"
}
add_window() { # add_window "SAMPLE_BEFORE" "SAMPLE_AFTER"
    totals=$(awk -v t="$totals" -v a="$1" -v b="$2" 'BEGIN {
        split(t, T); split(a, A); split(b, B)
        for (i = 1; i <= 7; i++) printf "%.9f ", T[i] + B[i] - A[i]
    }')
}
report() { # report MODE SCENE
    awk -v mode="$1" -v scene="$2" -v load="$load" -v t="$totals" '
        BEGIN {
            split(t, T)
            printf "%-6s %-6s %-6s %5.1f s  game %4.1f%% of a core (main thread %4.1f%%)  X server %4.1f%%  %4.1f updates/s  %4.1f drawn/s\n",
                mode, scene, load ? "loaded" : "idle", T[1], T[2] / T[1] / 1e7,
                T[3] / T[1] / 1e7, T[4] / T[1] / 1e7, T[5] / T[7], T[6] / T[7]
        }'
}
measure() { # measure SECONDS: one window from now
    local before after
    before=$(sample)
    sleep "$1"
    after=$(sample)
    add_window "$before" "$after"
}

run_mode() { # run_mode window|high
    local mode=$1 state='\000\001\000\000\000'
    [ "$mode" = high ] && state='\003\001\000\000\000'
    session_start "$state"
    sleep 1.5 # start-up and the first title frames

    reset_totals
    measure "$seconds"
    report "$mode" title

    # Reveals of city 1: 2 s of banner, then 5 s of sweep; measure 4.5 s of
    # each, then Escape back to the title.
    reset_totals
    local done_s=0
    while awk -v a="$done_s" -v b="$seconds" 'BEGIN { exit !(a < b) }'; do
        session_hold space
        sleep 2.3
        measure 4.5
        done_s=$(echo "$done_s + 4.5" | bc)
        session_hold Escape
        sleep 0.5
    done
    report "$mode" reveal

    session_hold space
    sleep 8 # banner and reveal: then the aiming screen over city 1
    reset_totals
    measure "$seconds"
    report "$mode" aim

    session_stop
}

command -v bc >/dev/null || session_die "bc is missing"
if [ "$load" = 1 ]; then
    yes >/dev/null &
    load_pid=$!
fi
echo "# $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at start"
case $modes in
window | high) run_mode "$modes" ;;
both) run_mode window; run_mode high ;;
*) session_die "unknown mode $modes" ;;
esac
