#!/usr/bin/env bash
# The Windows release under Wine: builds the zip and the test programs
# (tools/windows/build_windows.sh --tests), runs the test programs under Wine on a
# virtual X server, then runs the released vorhalt.exe end to end three times
# (without a state.dat, with one it must replace, and in a folder whose name
# is not ASCII, as many players' own folders are).
# ./test.sh runs this after the Linux tests. Repeated end-to-end runs:
#     tools/windows/e2e_loop.sh 50
set -euo pipefail
source "$(dirname "$0")/common.sh"

install_packages wine wine64 xvfb xauth xdotool
zip=$("$repo_root/tools/windows/build_windows.sh" --tests | tail -n1)

# A Wine prefix of our own, made once (about 9 s and 700 MB).
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
fi

# One test program at a time: two Wine programs switching display modes on
# one X server at once have hung. A program that hangs anyway fails after
# 180 s (CMakeLists.txt), not ctest's usual 600 s; it is not run again, since
# the hangs seen so far were Allegro's own (allegro-patches/04-*) and another
# should be looked into, not hidden.
(cd "$win_build" &&
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j1)
wineserver -w

"$repo_root/tools/windows/e2e_windows.sh" "$zip"
# Flags byte 4 is invalid: the game reads city 10 (byte 0A, which a text
# mode would garble either way) and must replace the file with valid flags.
"$repo_root/tools/windows/e2e_windows.sh" "$zip" 040a000000 000a000000
"$repo_root/tools/windows/e2e_windows.sh" --in 'Spiele/Vorhält/Игры ゲーム' "$zip" 040a000000 000a000000
# The game on a full disk: no shot, state.dat as it was, and both failures
# named as a full disk, not as the "Invalid argument" of the C runtime.
"$repo_root/tools/windows/e2e_windows.sh" --full-disk "$zip" 0007000000 0007000000
