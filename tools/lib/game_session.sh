# shellcheck shell=bash
# shellcheck disable=SC2034 # the session_* results are read by the scripts that source this
# The real game on a private virtual X server, driven with xdotool: shell
# functions for the scripts that play it (sourced, not run). Needs Xvfb and
# xdotool.
#
# Every driver of the real game has the same shape, whatever starts it:
#   1. start: a private display (session_xvfb), then the game on it
#      (session_launch DIR LOG COMMAND...: ./vorhalt directly, wine
#      vorhalt.exe, valgrind ... ./vorhalt, or runuser as another user);
#   2. wait for its first frame: session_find_window, the window of class
#      Vorhalt;
#   3. drive it: session_hold KEY, held 0.15 s since the game samples keys
#      every 20 ms, with the window focused first;
#   4. wait for its exit: session_quit (Escape until it ends, its status in
#      session_status), then session_stop.
# The C++ tests do the same through tests/support/game_process.h. The
# browser build's driver (tools/web/session.js with browser.js) has the same
# four steps: Chromium and the served page loaded, its first canvas frame,
# keys held with page.keyboard down and up, the page's state 'ended'.
#
# session_start does 1 and 2 for a copy of build/vorhalt in a scratch
# directory (session_dir): the game saves screenshots beside its executable
# and keeps state.dat in its working directory, so the build tree and the
# player's state stay untouched.

session_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
session_dir=
session_xvfb=
session_display=
session_outer_display="unset" # DISPLAY before session_xvfb, given back by session_stop
session_game=
session_window=
session_status=
# How the window is looked up and focused. Wine names its windows after the
# title but gives them its own class, and forcing the X focus made Wine's
# Allegro hang at exit: there the pointer alone gives the focus.
session_window_query=(--class Vorhalt)
session_focus_by=x # x or pointer

session_die() {
    echo "$(basename "$0"): $*" >&2
    exit 1
}

session_scratch() {
    [ -n "$session_dir" ] || session_dir=$(mktemp -d /tmp/vorhalt-session-XXXXXX)
}

# session_prepare [STATE_BYTES [EXE]] - a copy of EXE (build/vorhalt, or
# $VORHALT_EXE) as session_dir/vorhalt with the repository's sounds beside
# it. STATE_BYTES is a printf string for state.dat, e.g.
# '\003\001\000\000\000' for full screen at 1024x768.
session_prepare() {
    local exe=${2:-${VORHALT_EXE:-$session_repo/build/vorhalt}}
    [ -x "$exe" ] || session_die "no game at $exe: build it first (cmake --build build)"
    session_scratch
    cp "$exe" "$session_dir/vorhalt"
    ln -s "$session_repo/sound" "$session_dir/sound"
    if [ -n "${1:-}" ]; then
        printf "$1" >"$session_dir/state.dat"
    fi
}

# session_xvfb [LOG] - starts Xvfb on a free display and exports DISPLAY for
# it; returns 1 when it does not come up.
session_xvfb() {
    command -v Xvfb >/dev/null || session_die "Xvfb is missing"
    session_scratch
    rm -f "$session_dir/display"
    session_outer_display=${DISPLAY-unset}
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$session_dir/display" \
        2>"${1:-$session_dir/xvfb.log}" &
    session_xvfb=$!
    local i
    for ((i = 0; i < 400; i++)); do
        [ -s "$session_dir/display" ] && break
        sleep 0.05
    done
    [ -s "$session_dir/display" ] || return 1
    session_display=:$(head -n1 "$session_dir/display")
    export DISPLAY=$session_display
}

# session_launch DIR LOG COMMAND... - starts COMMAND in DIR, its output
# appended to LOG (relative to DIR); session_game is its process.
session_launch() {
    local dir=$1 log=$2
    shift 2
    (cd "$dir" && exec "$@" >>"$log" 2>&1) &
    session_game=$!
}

# session_find_window [SECONDS [VISIBLE_SECONDS]] - sets session_window to
# the game's newest window; returns 1 when none appeared within SECONDS
# (default 20). Allegro's window exists unmapped before the mode is set, so
# only a visible one counts for the first VISIBLE_SECONDS (default 3); a
# full-screen mode's window never counts as visible to xdotool.
session_find_window() {
    local limit=$((${1:-20} * 1000000)) visible_for=$((${2:-3} * 1000000))
    command -v xdotool >/dev/null || session_die "xdotool is missing"
    local start=${EPOCHREALTIME/[.,]/} now only
    while :; do
        now=${EPOCHREALTIME/[.,]/}
        only=()
        ((now - start < visible_for)) && only=(--onlyvisible)
        session_window=$(xdotool search "${only[@]}" "${session_window_query[@]}" 2>/dev/null |
            tail -n1)
        [ -n "$session_window" ] && return 0
        ((now - start < limit)) || return 1
        sleep 0.1
    done
}

# Keys reach the window only with focus; Allegro forgets held keys without it.
session_focus() {
    if [ "$session_focus_by" = pointer ]; then
        xdotool mousemove --window "$session_window" 320 240 >/dev/null 2>&1 || true
    else
        xdotool windowfocus --sync "$session_window" \
            mousemove --window "$session_window" 20 20 >/dev/null 2>&1 || true
    fi
}

session_keydown() {
    session_focus
    xdotool keydown "$1"
}

session_keyup() {
    xdotool keyup "$1"
}

# session_hold KEY [SECONDS] - the game samples keys every 20 ms, so a plain
# tap is often missed; 0.15 s is always seen and never reads as two presses.
session_hold() {
    session_keydown "$1"
    sleep "${2:-0.15}"
    session_keyup "$1"
}

# session_quit [PRESSES [SECONDS]] - Escape (on the title it ends the game),
# pressed again when the game still runs SECONDS (whole, default 10) later:
# a press can be lost to a busy machine. Sets session_status to the exit
# status, or to "timeout" when the game never ended (it is then killed) and
# returns 1.
session_quit() {
    local presses=${1:-3} each=${2:-10} p i
    for ((p = 0; p < presses; p++)); do
        session_hold Escape
        for ((i = 0; i < each * 10; i++)); do
            kill -0 "$session_game" 2>/dev/null || break
            sleep 0.1
        done
        kill -0 "$session_game" 2>/dev/null || break
    done
    if kill -0 "$session_game" 2>/dev/null; then
        session_stop_game
        session_status=timeout
        return 1
    fi
    session_status=0
    wait "$session_game" || session_status=$?
    session_game=
}

# session_start [STATE_BYTES] - session_prepare, session_xvfb, then the game
# started in session_dir (its output in game.log) and its window found.
session_start() {
    session_prepare "${1:-}"
    session_xvfb "$session_dir/xvfb.log" || session_die "Xvfb did not start"
    session_launch "$session_dir" game.log ./vorhalt
    session_find_window 20 || session_die "the game window did not appear"
}

# Kills the game if it still runs.
session_stop_game() {
    if [ -n "$session_game" ]; then
        kill "$session_game" 2>/dev/null || true
        wait "$session_game" 2>/dev/null || true
        session_game=
    fi
}

# Ends the game and the display and removes session_dir.
session_stop() {
    session_stop_game
    if [ -n "$session_xvfb" ]; then
        kill "$session_xvfb" 2>/dev/null || true
        wait "$session_xvfb" 2>/dev/null || true
        session_xvfb=
        if [ "$session_outer_display" = unset ]; then unset DISPLAY; else DISPLAY=$session_outer_display; fi
    fi
    if [ -n "$session_dir" ]; then
        rm -rf "$session_dir"
        session_dir=
    fi
}

# Screenshots taken so far, oldest first.
session_shots() {
    ls "$session_dir"/shot[0-9][0-9][0-9][0-9].bmp 2>/dev/null || true
}

# session_frames DIR SECONDS - holds F12 (one screenshot per drawn frame) and
# moves the frames into DIR in order.
session_frames() {
    mkdir -p "$1"
    session_hold F12 "$2"
    session_collect "$1"
}

# session_collect DIR - moves the screenshots saved so far into DIR.
session_collect() {
    mkdir -p "$1"
    sleep 0.2
    local shots
    mapfile -t shots < <(session_shots)
    if [ ${#shots[@]} -gt 0 ]; then
        mv -t "$1" "${shots[@]}"
    fi
}

# session_shot OUT.bmp - one screenshot: the last of a short F12 hold.
session_shot() {
    local tmp=$session_dir/one
    rm -rf "$tmp"
    session_frames "$tmp" 0.06
    local last
    last=$(ls "$tmp"/shot*.bmp 2>/dev/null | tail -n1)
    [ -n "$last" ] || session_die "no screenshot was saved for $1"
    mv "$last" "$1"
}

# session_png IN.bmp OUT.png - the game's 8-bit BMP as a PNG without dates,
# so an unchanged picture gives an unchanged file.
session_png() {
    convert "$1" -strip -define png:exclude-chunks=date,time "$2"
}
