#!/usr/bin/env bash
# Runs the golden-frame test program (which switches display modes) N times
# under Wine (default 20), each time with a second test program started 3 to
# 6 s later on another virtual X server in the same Wine prefix, whose window
# takes the activation during the mode switch, and counts the runs that hang
# (no exit within 45 s; a run takes about 10 s). Before Allegro's
# 04-window-exit-lock-order.patch 2 of 8 such runs hung on a busy machine.
# Not part of ./test.sh: it needs tools/windows/build_windows.sh --tests first.
set -uo pipefail
source "$(dirname "$0")/common.sh"

runs=${1:-20}
target=$win_build/screens_frame_golden_test.exe
other=$win_build/screens_autopilot_test.exe
[ -f "$target" ] && [ -f "$other" ] || {
    echo "no test programs in $win_build: run tools/windows/build_windows.sh --tests first" >&2
    exit 2
}
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
hangs=0
failures=0
for ((i = 1; i <= runs; i++)); do
    start=$(date +%s)
    timeout -k 5 45 "${xvfb[@]}" wine "$target" >/dev/null 2>&1 &
    target_pid=$!
    sleep $((3 + i % 4))
    timeout -k 5 60 "${xvfb[@]}" wine "$other" >/dev/null 2>&1 &
    other_pid=$!
    wait "$target_pid"
    rc=$?
    wait "$other_pid"
    case $rc in
    0) echo "run $i: exited 0 after $(($(date +%s) - start)) s" ;;
    124 | 137)
        hangs=$((hangs + 1))
        echo "run $i: HUNG"
        wineserver -k
        ;;
    *)
        failures=$((failures + 1))
        echo "run $i: FAILED (exit status $rc)"
        ;;
    esac
    wineserver -w
done
echo "$hangs of $runs runs hung, $failures failed otherwise"
[ "$hangs" = 0 ] && [ "$failures" = 0 ]
