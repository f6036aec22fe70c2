#!/usr/bin/env bash
# Takes the README's picture of a video in a job of photos: VELKAR on a
# private X server showing a phone-like clip (a few seconds panning over a
# real photograph, made by ffmpeg) by its poster frame, with the play mark
# and the clip's length on the picture and its length, size and codec in
# the status bar.
# Writes docs/video.png.
#
# Uses $BUILD_DIR/velkar (BUILD_DIR defaults to build) and builds it with
# `make build` when it is missing; see scripts/screenshot-common.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
out=docs/video.png
shot=video
# shellcheck source=scripts/screenshot-common.sh
. scripts/screenshot-common.sh

mkdir -p "$tmp/phone" "$tmp/home" "$tmp/run"
chmod 700 "$tmp/run"
make_destinations family trip
photo "$tmp/source.jpg" 9
# Four seconds of 1280x720 at 30 frames a second, slowly closing in on the
# photograph, as a phone's clip of the scene would.
ffmpeg -v error -y -loop 1 -i "$tmp/source.jpg" \
    -vf "scale=1920:-2,zoompan=z='1+0.002*on':d=120:s=1280x720:fps=30" \
    -t 4 -c:v libx264 -pix_fmt yuv420p "$tmp/phone/VID_20240503_101502.mp4"
photo "$tmp/phone/IMG_20240503_101440.jpg" 2

printf '[Folder]\r\nSendName=%s\r\nSendFolder=%s\r\n' \
    "$(join "${names[@]}")" "$(join "${folders[@]}")" >"$tmp/home/velkar.INI"
for f in "$tmp"/phone/*; do printf '%s\r\n' "$f"; done >"$tmp/sort.KVX"

start_window 1000 650
poll 100 settled
# The clip is the second file: Page Down brings its poster.
xdotool key --delay 150 Next
sleep 1
poll 100 settled
shoot_window "$window" "$out"
