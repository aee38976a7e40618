#!/usr/bin/env bash
# Makes the icons in dist/icons/: vorhalt.svg (the scalable icon) and
# vorhalt-<size>.png for every installed size, from the title screen's own
# model as drawn by build/icon_svg, on a transparent ground; and the browser
# page's icons in web/icons/ (home screen, install) on black. Each size gets
# strokes made for it, so thin lines do not vanish when small. Needs a build
# (cmake --build build --target icon_svg) and rsvg-convert (librsvg2-bin).
# Usage: tools/make_icon.sh
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
tool=$repo/build/icon_svg
out=$repo/dist/icons

[ -x "$tool" ] || { echo "$0: build icon_svg first (cmake --build build --target icon_svg)" >&2; exit 1; }
command -v rsvg-convert >/dev/null || { echo "$0: rsvg-convert is missing (librsvg2-bin)" >&2; exit 1; }
mkdir -p "$out"
"$tool" >"$out/vorhalt.svg"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for size in 16 24 32 48 64 128 256; do
    "$tool" "$size" >"$tmp/$size.svg"
    rsvg-convert -w "$size" -h "$size" -f png -o "$out/vorhalt-$size.png" "$tmp/$size.svg"
done
mkdir -p "$repo/web/icons"
for size in 192 512; do
    "$tool" "$size" >"$tmp/$size.svg"
    rsvg-convert -w "$size" -h "$size" -b black -f png -o "$repo/web/icons/vorhalt-$size.png" "$tmp/$size.svg"
done
echo "icons written to $out and $repo/web/icons"
