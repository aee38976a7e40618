#!/usr/bin/env bash
# Plays the real game on a virtual X server and keeps its own F12 screenshots
# as the README's pictures: docs/*.png and the animated docs/vorhalt.gif.
# Needs a built game (build/vorhalt), Xvfb and xdotool (./test.sh installs
# them) and ImageMagick, which it installs with apt-get when run as root.
# Usage: tools/make_screenshots.sh   (takes a few minutes)
#
# Cities are random, so every run shows another city and another flight: the
# launcher is raised a few degrees and fired at about half power. The game is
# then lost on purpose with weak launches that drop to the ground.
set -euo pipefail

if ! command -v convert >/dev/null; then
    if [ "$(id -u)" = 0 ]; then
        apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y imagemagick
    else
        echo "Please install ImageMagick: sudo apt-get install imagemagick" >&2
        exit 1
    fi
fi
source "$(dirname "$0")/lib/game_session.sh"

docs=$session_repo/docs
mkdir -p "$docs"
trap session_stop EXIT

# The aiming screen is the only one with the power gauge: its green full
# mark sits at the right, a fifth of the height down (640x480 window).
is_aiming() {
    [ "$(convert "$1" -crop 16x3+481+79 +repage -format '%[fx:mean.g-mean.r>0.1]' info:)" = 1 ]
}

# Aiming and flight show the green missile count at the top left; banners
# and the game-over screen do not.
has_readout() {
    [ "$(convert "$1" -crop 160x20+0+0 +repage -format '%[fx:mean.g-mean.r>0.02]' info:)" = 1 ]
}

# The game-over screen is the only one drawn in red and green alone: the
# others show the blue ground, skyline or title lines, or grey text.
is_game_over() {
    [ "$(convert "$1" -format '%[fx:maxima.r>0] %[fx:maxima.g>0] %[fx:maxima.b>0]' info:)" = \
        "1 1 0" ]
}

session_start
keep=$session_dir/keep
mkdir -p "$keep"

# Title: the text rises and turns into place; at update 151 the highest
# city, the prompts and the turning model join it. The last of these frames,
# just after that, is the title picture.
sleep 0.8
session_frames "$session_dir/title" 2.6
cp "$(ls "$session_dir/title"/shot*.bmp | tail -n1)" "$keep/title.bmp"

# The instruction crawl starts 17.4 s after the title opened.
sleep 20
session_shot "$keep/instructions.bmp"

# Controls page; releasing Space closes it and the title starts over.
session_hold k
sleep 0.5
session_shot "$keep/controls.bmp"
session_hold space
sleep 0.5

# A game: the city banner flies at the viewer for 2 s.
session_hold space
sleep 1.2
session_shot "$keep/city.bmp"

# Target reveal: a 5 s sweep from above the target down to the launcher.
sleep 2.5
session_shot "$keep/target.bmp"
sleep 3.5

# Aiming: raise the launcher about 8 degrees (a quarter degree per update),
# charge for about 0.6 s and release; F12 is held from the middle of the
# charge through the flight.
session_hold Down 0.64
sleep 0.3
session_keydown space
sleep 0.3
session_keydown F12
sleep 0.3
session_keyup space
sleep 3
session_keyup F12
session_collect "$session_dir/launch"

mapfile -t launch < <(ls "$session_dir/launch"/shot*.bmp)
first=-1
for ((i = 0; i < ${#launch[@]}; i++)); do
    if ! is_aiming "${launch[i]}"; then
        first=$i
        break
    fi
done
[ "$first" -gt 0 ] || session_die "no launch among the screenshots"
cp "${launch[first - 1]}" "$keep/aim.bmp"
flight=()
for ((i = first; i < ${#launch[@]}; i++)); do
    is_aiming "${launch[i]}" && break
    has_readout "${launch[i]}" || break
    flight+=("${launch[i]}")
done
cp "${flight[${#flight[@]} * 2 / 5]}" "$keep/flight.bmp"
# The animation shows half a second of what follows the hit, too.
outcome=("${launch[@]:i:25}")

# Lose the rest: weak launches fall short. Each round first looks whether
# the game is over, since Space there would close the game-over screen.
over=
for _ in $(seq 40); do
    session_shot "$session_dir/check.bmp"
    if is_game_over "$session_dir/check.bmp"; then
        over=1
        break
    fi
    session_hold space 0.12
    sleep 1.5
done
[ -n "$over" ] || session_die "the game did not end"
sleep 1
session_shot "$keep/game-over.bmp"

for f in "$keep"/*.bmp; do
    session_png "$f" "$docs/$(basename "$f" .bmp).png"
done

# The animation: the title, then the flight, every second frame at the
# game's own speed (50 frames a second), at half size.
gif=()
mapfile -t title < <(ls "$session_dir/title"/shot*.bmp)
for ((i = 0; i < ${#title[@]}; i += 2)); do
    gif+=("${title[i]}")
done
flight+=("${outcome[@]}")
for ((i = 0; i < ${#flight[@]}; i += 2)); do
    gif+=("${flight[i]}")
done
convert -delay 4 -loop 0 "${gif[@]}" -resize 50% -layers Optimize "$docs/vorhalt.gif"

ls -l "$docs"
