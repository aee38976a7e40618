#!/usr/bin/env bash
# Measures what recording costs the running game: the real game (the
# measurement variant, build/vorhalt_measure) on a private Xvfb, its update
# rate with F12 held (every drawn frame saved) beside its rate without, in
# alternating windows of the same run, as a ratio; the passes left undrawn
# while recording; and, after Escape (the game drains its queue before it
# ends), whether every frame it took is on disk. Three runs: a 640x480
# window, full screen at 1024x768 (the heaviest case), and full screen at
# 1024x768 with shot0000.bmp to shot(N-1).bmp already present.
#
# Usage: tools/measure_recording.sh [-s SECONDS] [-r ROUNDS] [-n PRESENT] [-m MODES]
#   -s  seconds of recording per run, split into the rounds (default 10)
#   -r  rounds of (not recording, recording) windows per run (default 2)
#   -n  shots present before the third run (default 10000: every name is
#       taken, so each frame rewrites shot9999.bmp)
#   -m  runs to do, of: window high present (default all three)
#
# The shots go beside the game's copy in a scratch directory under /tmp.
set -euo pipefail
# shellcheck source=lib/game_session.sh
source "$(dirname "$0")/lib/game_session.sh"

seconds=10
rounds=2
present=10000
modes="window high present"
while getopts "s:r:n:m:" opt; do
    case $opt in
    s) seconds=$OPTARG ;;
    r) rounds=$OPTARG ;;
    n) present=$OPTARG ;;
    m) modes=$OPTARG ;;
    *) sed -n '2,18p' "$0" >&2; exit 2 ;;
    esac
done

export VORHALT_STATS=run_stats.txt # relative: the game runs in the session directory
export VORHALT_EXE=${VORHALT_EXE:-$session_repo/build/vorhalt_measure}
trap session_stop EXIT
window_s=$(awk -v s="$seconds" -v r="$rounds" 'BEGIN { printf "%.3f", s / r }')

# passes drawn clock shots, from the line the game rewrites after every pass.
stats() {
    local line
    for _ in 1 2 3 4 5; do
        line=$(cat "$session_dir/$VORHALT_STATS" 2>/dev/null || true)
        [ "$(wc -w <<<"$line")" = 4 ] && break
        sleep 0.01
    done
    echo "$line"
}

# Sums over the windows: passes, drawn, clock and shots, off and on.
off="0 0 0 0"
on="0 0 0 0"
add() { # add "SUMS" "BEFORE" "AFTER"
    awk -v t="$1" -v a="$2" -v b="$3" 'BEGIN {
        split(t, T); split(a, A); split(b, B)
        for (i = 1; i <= 4; i++) printf "%.6f ", T[i] + B[i] - A[i]
    }'
}
window() { # window SECONDS: stats before and after
    local before
    before=$(stats)
    sleep "$1"
    echo "$before|$(stats)"
}

run() { # run MODE
    local mode=$1 state='\003\001\000\000\000' label
    case $mode in
    window) state='\000\001\000\000\000'; label="640x480 window" ;;
    high) label="1024x768 full screen" ;;
    present) label="1024x768 full screen, $present shots present" ;;
    *) session_die "unknown run $mode" ;;
    esac
    session_start "$state"
    if [ "$mode" = present ] && [ "$present" -gt 0 ]; then
        (cd "$session_dir" && seq -f 'shot%04g.bmp' 0 $((present - 1)) | xargs touch)
    fi
    sleep 1.5 # start-up and the first title frames
    off="0 0 0 0"
    on="0 0 0 0"
    local w
    for _ in $(seq "$rounds"); do
        w=$(window "$window_s")
        off=$(add "$off" "${w%|*}" "${w#*|}")
        session_keydown F12
        sleep 0.3 # the key reaches the game
        w=$(window "$window_s")
        on=$(add "$on" "${w%|*}" "${w#*|}")
        session_keyup F12
        sleep 1 # the writer catches up before the next quiet window
    done

    # Escape on the title ends the game, which writes what is queued first.
    local final files status=ok
    session_quit 1 60 || status="the game did not end after Escape"
    final=$(stats)
    files=$(find "$session_dir" -maxdepth 1 -name 'shot[0-9][0-9][0-9][0-9].bmp' -size +0 | wc -l)
    local taken
    taken=$(awk '{ print $4 }' <<<"$final")
    if [ "$mode" = present ] && [ "$present" -ge 10000 ]; then
        # Every frame rewrote shot9999.bmp; it must hold a whole frame.
        local size
        size=$(stat -c %s "$session_dir/shot9999.bmp")
        [ "$size" = $((1078 + 1024 * 768)) ] || status="shot9999.bmp has $size bytes"
        files="(shot9999.bmp rewritten)"
    else
        files=$((files)) # non-empty files: the ones the game wrote
        [ "$files" = "$taken" ] || status="$files files for $taken shots taken"
    fi
    awk -v label="$label" -v off="$off" -v on="$on" -v files="$files" -v taken="$taken" \
        -v status="$status" 'BEGIN {
        split(off, F); split(on, N)
        rf = F[1] / F[3]; rn = N[1] / N[3]
        printf "%s\n  not recording: %5.2f updates/s, %3d of %4d passes undrawn\n", label, rf, F[1] - F[2], F[1]
        printf "  recording:     %5.2f updates/s, %3d of %4d passes undrawn, %4.1f shots/s\n", rn, N[1] - N[2], N[1], N[4] / N[3]
        printf "  ratio (recording / not): %.4f\n  shots taken %s, files %s: %s\n", rn / rf, taken, files, status
    }'
    session_stop
}

echo "# $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at start; $rounds rounds of ${window_s} s each way per run; shots in $(stat -f -c %T /tmp)"
for mode in $modes; do
    run "$mode"
done
