#!/usr/bin/env bash
# Takes the README's picture of the shooting information: VELKAR on a
# private X server showing a photograph with its camera's record over the
# corner (Ctrl+I), the job in the order the photos were taken.
# Writes docs/shooting-info.png.
#
# Uses $BUILD_DIR/velkar (BUILD_DIR defaults to build) and builds it with
# `make build` when it is missing; see scripts/screenshot-common.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
out=docs/shooting-info.png
shot=shootinginfo
# shellcheck source=scripts/screenshot-common.sh
. scripts/screenshot-common.sh

mkdir -p "$tmp/trip" "$tmp/sorted/keep" "$tmp/home" "$tmp/run"
chmod 700 "$tmp/run"
# Real photographs given a camera's record, as a camera writes it; the
# names are out of the order they were taken in.
photo "$tmp/trip/IMG_0002.JPG" 2
photo "$tmp/trip/IMG_0001.JPG" 5
# The job opens on IMG_0001, which the order by date taken puts second.
exiftool -q -overwrite_original -Make=Canon -Model="Canon EOS R6" \
    -LensModel="RF24-105mm F4 L IS USM" -DateTimeOriginal="2024:05:03 10:15:02" \
    -SubSecTimeOriginal=40 -OffsetTimeOriginal=+09:00 -ExposureTime=1/320 -FNumber=8 \
    -ISO=200 -FocalLength=47 -FocalLengthIn35mmFormat=47 -Flash#=16 "$tmp/trip/IMG_0001.JPG"
exiftool -q -overwrite_original -Make=Canon -Model="Canon EOS R6" \
    -DateTimeOriginal="2024:05:03 09:41:27" -OffsetTimeOriginal=+09:00 \
    "$tmp/trip/IMG_0002.JPG"

printf '[Folder]\r\nSendName=keep\r\nSendFolder=%s\r\n[Window]\r\nOrder=DateTaken\r\n' \
    "$tmp/sorted/keep/" >"$tmp/home/velkar.INI"
for f in "$tmp"/trip/*.JPG; do printf '%s\r\n' "$f"; done >"$tmp/sort.KVX"

start_window 900 600
poll 100 settled
xdotool key --delay 100 ctrl+i
sleep 1
poll 100 settled
shoot_window "$window" "$out"
