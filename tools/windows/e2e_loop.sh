#!/usr/bin/env bash
# Runs the Windows end-to-end test N times in a row (default 50) against the
# zip tools/windows/build_windows.sh made, alternating a first start without
# state.dat and a start with one that must be rewritten, and counts the
# failures. Not part of
# ./test.sh: it is the check that the test does not make CI flaky.
set -uo pipefail
source "$(dirname "$0")/common.sh"

runs=${1:-50}
zip=$(ls "$win_build"/vorhalt-*-win64.zip 2>/dev/null | head -n1)
[ -n "$zip" ] || {
    echo "no zip in $win_build: run tools/windows/build_windows.sh first" >&2
    exit 2
}
failures=0
start=$(date +%s)
for ((i = 1; i <= runs; i++)); do
    state=()
    ((i % 2 == 0)) && state=(040a000000 000a000000)
    if out=$("$repo_root/tools/windows/e2e_windows.sh" "$zip" "${state[@]}" 2>&1); then
        echo "run $i: $out"
    else
        failures=$((failures + 1))
        echo "run $i: FAILED"
        sed 's/^/    /' <<<"$out"
    fi
done
echo "$failures of $runs runs failed ($(($(date +%s) - start)) s)"
[ "$failures" = 0 ]
