#!/usr/bin/env bash
# Counts the instructions of one frame of each screen (build/vorhalt_bench's
# BM_Frame benchmarks) under callgrind: a figure that, unlike time on a shared
# machine, does not change from run to run. Prints thousands of instructions
# per frame, in total and for the hottest functions.
#
# Usage: tools/frame_instructions.sh [FILTER] [BENCH]
#   FILTER  regular expression on the benchmark names (default: every BM_Frame)
#   BENCH   the benchmark program (default build/vorhalt_bench)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
filter=${1:-BM_Frame}
bench=${2:-$repo/build/vorhalt_bench}
for tool in valgrind callgrind_annotate xvfb-run; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 1; }
done
work=$(mktemp -d /tmp/vorhalt-callgrind-XXXXXX)
trap 'rm -rf "$work"' EXIT

names=$(xvfb-run -a -s "-screen 0 1280x1024x24" "$bench" --benchmark_list_tests=true \
    --benchmark_filter="$filter" | grep '^BM_Frame/')
for name in $names; do
    out=$work/cg.out
    xvfb-run -a -s "-screen 0 1280x1024x24" valgrind --tool=callgrind --callgrind-out-file="$out" \
        --toggle-collect='*renderFrame*' "$bench" --benchmark_filter="^$name\$" \
        --benchmark_min_time=0.05 --benchmark_out="$work/out.json" --benchmark_out_format=json \
        >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
    frames=$(grep -oE '"frames_total": [0-9.e+]+' "$work/out.json" | tail -n1 | awk '{ print $2 + 0 }')
    [ -n "$frames" ] || { cat "$work/log" >&2; exit 1; }
    total=$(callgrind_annotate "$out" 2>/dev/null | grep -m1 'PROGRAM TOTALS' |
        awk '{ gsub(",", "", $1); print $1 }')
    top=$(callgrind_annotate "$out" 2>/dev/null | sed -n '/file:function/,$p' | sed -n '3,6p' |
        awk -v n="$frames" '{ gsub(",", "", $1); f = $0; sub(/.*:/, "", f); sub(/\(.*/, "", f); sub(/ \[.*/, "", f);
                              printf "%s %.0fk  ", f, $1 / n / 1000 }')
    printf "%-34s %7.0fk instructions/frame  (%s)\n" "$name" "$(echo "$total / $frames / 1000" | bc -l)" "$top"
done
