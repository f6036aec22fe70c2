#!/usr/bin/env bash
# Takes the README's screenshot: VELKAR on a private X server, showing the
# first of a few generated photos fitted to the window, with destinations
# named in Japanese and in plain letters and the number palette open.
# Writes docs/screenshot.png; with the argument "en", the English window with
# English destination names, written to docs/screenshot-en.png.
#
# Uses $BUILD_DIR/velkar (BUILD_DIR defaults to build) and builds it with
# `make build` when it is missing; see scripts/screenshot-common.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
language=${1:-ja}
case "$language" in
ja) out=docs/screenshot.png; destinations=(風景 家族 猫 holiday misc); palette_title='^番号送りﾊﾟﾚｯﾄ$' ;;
en) out=docs/screenshot-en.png; destinations=(landscape family cats holiday misc); palette_title='^Number Palette$' ;;
*) echo "screenshot: unknown language $language (ja or en)" >&2; exit 2 ;;
esac

shot=demo
# shellcheck source=scripts/screenshot-common.sh
. scripts/screenshot-common.sh

# The pictures to sort: a few landscapes in different light, as large as a
# camera's photos are next to the window, with the grain of a photograph,
# so that the window shows them fitted.
mkdir -p "$tmp/trip" "$tmp/sorted" "$tmp/home" "$tmp/run"
chmod 700 "$tmp/run"
picture "$tmp/trip/IMG_0001.JPG" 'skyblue-white' 'seagreen' 'gold' 3000x2000
picture "$tmp/trip/IMG_0002.JPG" 'navy-orchid' 'darkolivegreen' 'khaki' 3000x2000
picture "$tmp/trip/IMG_0003.JPG" 'orange-lightyellow' 'sienna' 'orangered' 3000x2000
picture "$tmp/trip/IMG_0004.JPG" 'steelblue-lavender' 'forestgreen' 'white' 3000x2000

# Destinations named in Japanese and in plain letters; the Advanced menu is
# shown so that the palette can be opened the way a user opens it.
make_destinations "${destinations[@]}"
# JPEGScale=4: fit to the window.
printf '[Folder]\r\nSendName=%s\r\nSendFolder=%s\r\n[Setting]\r\nJPEGScale=4\r\n[Advanced]\r\nAdvancedMenu=1\r\nLanguage=%s\r\n' \
    "$(join "${names[@]}")" "$(join "${folders[@]}")" "$language" >"$tmp/home/velkar.INI"
# A job of the four pictures, none sorted yet.
for f in "$tmp"/trip/*.JPG; do printf '%s\r\n' "$f"; done >"$tmp/sort.KVX"

start_window 760 520
# 高度(A) → 番号で送る(N) (Advanced → Send by Number): number-send mode on,
# the palette appears.
xdotool key --delay 100 alt+a n
palette=$(timeout 30 xdotool search --sync --onlyvisible --name "$palette_title" | head -n1)
# Digit 1 sends the first picture to the first destination and shows the next; Page Up goes
# back to it, so that the destination box shows its destination.
xdotool windowfocus --sync "$window"
xdotool key --delay 100 1 Prior

# Wait until the screen has settled: two captures in a row alike.
poll 100 settled

# The main window and the palette, which overlaps its right edge.
eval "$(xdotool getwindowgeometry --shell "$palette")"
shoot_window "$window" "$out" $((X + WIDTH))
