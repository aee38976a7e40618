# Shell functions that run the real game on a private virtual X server and
# drive it with xdotool, collecting its own F12 screenshots. Sourced by
# make_screenshots.sh; needs Xvfb, xdotool and ImageMagick.
#
# The game saves screenshots beside its executable and keeps state.dat in
# its working directory, so each session runs a copy of build/vorhalt in a
# scratch directory: the build tree and the player's state stay untouched.

session_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
session_dir=
session_xvfb=
session_game=
session_window=
session_display=

session_die() {
    echo "$(basename "$0"): $*" >&2
    exit 1
}

# session_start [STATE_BYTES] - STATE_BYTES is a printf string for state.dat,
# e.g. '\003\001\000\000\000' for full screen at 1024x768.
session_start() {
    local exe=${VORHALT_EXE:-$session_repo/build/vorhalt}
    [ -x "$exe" ] || session_die "no game at $exe: build it first (cmake --build build)"
    for tool in Xvfb xdotool convert; do
        command -v "$tool" >/dev/null || session_die "$tool is missing"
    done
    session_dir=$(mktemp -d /tmp/vorhalt-session-XXXXXX)
    cp "$exe" "$session_dir/vorhalt"
    ln -s "$session_repo/sound" "$session_dir/sound"
    if [ -n "${1:-}" ]; then
        printf "$1" >"$session_dir/state.dat"
    fi

    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$session_dir/display" \
        2>"$session_dir/xvfb.log" &
    session_xvfb=$!
    local i
    for i in $(seq 100); do
        [ -s "$session_dir/display" ] && break
        sleep 0.05
    done
    [ -s "$session_dir/display" ] || session_die "Xvfb did not start"
    session_display=:$(head -n1 "$session_dir/display")

    (cd "$session_dir" && DISPLAY=$session_display exec ./vorhalt >game.log 2>&1) &
    session_game=$!
    session_window=$(DISPLAY=$session_display timeout 20 xdotool search --sync --class Vorhalt |
        head -n1)
    [ -n "$session_window" ] || session_die "the game window did not appear"
}

session_stop() {
    if [ -n "$session_game" ]; then
        kill "$session_game" 2>/dev/null || true
        wait "$session_game" 2>/dev/null || true
        session_game=
    fi
    if [ -n "$session_xvfb" ]; then
        kill "$session_xvfb" 2>/dev/null || true
        wait "$session_xvfb" 2>/dev/null || true
        session_xvfb=
    fi
    if [ -n "$session_dir" ]; then
        rm -rf "$session_dir"
        session_dir=
    fi
}

# Keys reach the window only with focus; Allegro forgets held keys without it.
session_focus() {
    DISPLAY=$session_display xdotool windowfocus --sync "$session_window" \
        mousemove --window "$session_window" 20 20 >/dev/null 2>&1 || true
}

session_keydown() {
    session_focus
    DISPLAY=$session_display xdotool keydown "$1"
}

session_keyup() {
    DISPLAY=$session_display xdotool keyup "$1"
}

# session_hold KEY [SECONDS] - the game samples keys every 20 ms, so a plain
# tap is often missed; 0.15 s is always seen and never reads as two presses.
session_hold() {
    session_keydown "$1"
    sleep "${2:-0.15}"
    session_keyup "$1"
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
