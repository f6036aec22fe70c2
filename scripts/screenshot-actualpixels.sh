#!/usr/bin/env bash
# Takes the README's picture of actual pixels: VELKAR on a private X server
# showing a generated 3000 x 2000 photo at 100 % (Ctrl+1), centred on the
# middle of the photo, where a sign with small letters stands.
# Writes docs/actual-pixels.png.
#
# Uses $BUILD_DIR/velkar (BUILD_DIR defaults to build) and builds it with
# `make build` when it is missing; see scripts/screenshot-common.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
out=docs/actual-pixels.png
shot=actualpixels
# shellcheck source=scripts/screenshot-common.sh
. scripts/screenshot-common.sh

mkdir -p "$tmp/trip" "$tmp/sorted/keep" "$tmp/home" "$tmp/run"
chmod 700 "$tmp/run"
picture "$tmp/trip/IMG_0001.JPG" 'skyblue-white' 'seagreen' 'gold' 3000x2000
picture "$tmp/trip/IMG_0002.JPG" 'navy-orchid' 'darkolivegreen' 'khaki' 3000x2000
# Fine detail in the middle, which only 100 % shows sharp.
convert "$tmp/trip/IMG_0001.JPG" -fill '#f4f0e0' -stroke '#303030' -strokewidth 3 \
    -draw 'rectangle 1330,930 1670,1070' -stroke none -fill '#202020' \
    -font "$(fc-match -f '%{file}' sans)" -pointsize 30 \
    -gravity center -annotate +0-25 'VELKAR  IMG_0001' -pointsize 18 \
    -annotate +0+25 'one picture pixel, one screen pixel' -quality 92 "$tmp/trip/IMG_0001.JPG"

printf '[Folder]\r\nSendName=keep\r\nSendFolder=%s\r\n[Setting]\r\nJPEGScale=4\r\n' \
    "$tmp/sorted/keep/" >"$tmp/home/velkar.INI"
for f in "$tmp"/trip/*.JPG; do printf '%s\r\n' "$f"; done >"$tmp/sort.KVX"

start_window 760 520
poll 100 settled
# Ctrl+1: actual pixels at the middle of the photo.
xdotool key --delay 100 ctrl+1
sleep 1
poll 100 settled
shoot_window "$window" "$out"
