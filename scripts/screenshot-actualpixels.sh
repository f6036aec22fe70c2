#!/usr/bin/env bash
# Takes the README's picture of actual pixels: VELKAR on a private X server
# showing a photograph at 100 % (Ctrl+1), centred on the middle of the
# photo.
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
# The grain of weathered wood, which shows only at 100 %.
cp /usr/share/backgrounds/mate/nature/Wood.jpg "$tmp/trip/IMG_0001.JPG"
photo "$tmp/trip/IMG_0002.JPG" 0

printf '[Folder]\r\nSendName=keep\r\nSendFolder=%s\r\n' \
    "$tmp/sorted/keep/" >"$tmp/home/velkar.INI"
for f in "$tmp"/trip/*.JPG; do printf '%s\r\n' "$f"; done >"$tmp/sort.KVX"

start_window 760 520
poll 100 settled
# Ctrl+1: actual pixels at the middle of the photo.
xdotool key --delay 100 ctrl+1
sleep 1
poll 100 settled
shoot_window "$window" "$out"
