#!/usr/bin/env bash
# Makes dist/icons/vorhalt-<size>.png from the game's own rendering: the
# turning gift-box model of the title screen, shot with F12 at 1024x768 and
# cropped square. Needs a built game (build/vorhalt), Xvfb, xdotool and
# ImageMagick. Usage: tools/make_icon.sh
set -euo pipefail
source "$(dirname "$0")/game_session.sh"

out=$session_repo/dist/icons
mkdir -p "$out"
trap session_stop EXIT

# state.dat flags 3: full screen at 1024x768, which under Xvfb is a window of
# that size; more pixels for the small model than the 640x480 window has.
session_start '\003\001\000\000\000'
# The model appears at update 151 and turns a degree per update; a little
# later it stands at a pleasing three-quarter angle.
sleep 4.2
shot=$session_dir/icon-source.bmp
session_shot "$shot"

# The model stands centred below the middle of the screen (its centre is 5
# units below the eye at depth 10); cut a generous box round it, trim the
# black, and pad to a square with a small margin.
convert "$shot" -crop 360x300+332+480 +repage -trim +repage "$session_dir/model.png"
side=$(convert "$session_dir/model.png" -format '%[fx:max(w,h)*1.12]' info: | cut -d. -f1)
convert "$session_dir/model.png" -background black -gravity center -extent "${side}x${side}" \
    "$session_dir/square.png"
# One-pixel lines vanish when scaled down: widen them first, and brighten a
# little, so the box still reads at 32x32.
for size in 32 48 64 128; do
    convert "$session_dir/square.png" -morphology Dilate Disk:1 -filter Lanczos \
        -resize "${size}x${size}" -level 0%,75% \
        -define png:exclude-chunks=date,time -strip "$out/vorhalt-$size.png"
done
echo "icons written to $out"
