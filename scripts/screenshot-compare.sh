#!/usr/bin/env bash
# Takes the README's pictures of keeping the best of a burst: VELKAR on a
# private X server with a burst of six frames of a real photograph (each
# framed a little differently, as a hand-held camera does), first in the
# compare view (F7) with the reference pinned and a candidate beside it, then
# in the survey of the whole burst (F8).
# Writes docs/compare.png and docs/survey.png.
#
# Uses $BUILD_DIR/velkar (BUILD_DIR defaults to build) and builds it with
# `make build` when it is missing; see scripts/screenshot-common.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
shot=compare
# shellcheck source=scripts/screenshot-common.sh
. scripts/screenshot-common.sh

mkdir -p "$tmp/burst" "$tmp/home" "$tmp/run"
chmod 700 "$tmp/run"
make_destinations keep
# Six frames a third of a second apart: the same scene, the camera drifting
# a few pixels and the light changing a little from frame to frame.
photo "$tmp/source.jpg" 3
for i in 0 1 2 3 4 5; do
    convert "$tmp/source.jpg" -crop "92%x92%+$((i * 40))+$((i * 25))" +repage \
        -modulate $((96 + i * 2)) -quality 92 "$tmp/burst/IMG_010$i.JPG"
    exiftool -q -overwrite_original -Make=Canon -Model="Canon EOS R6" \
        -DateTimeOriginal="2024:05:03 10:15:02" -SubSecTimeOriginal="$((10 + i * 15))" \
        -OffsetTimeOriginal=+09:00 -ExposureTime=1/1000 -FNumber=4 -ISO=400 \
        -FocalLength=105 "$tmp/burst/IMG_010$i.JPG"
done
# A picture of another moment after the burst.
photo "$tmp/burst/IMG_0110.JPG" 7
exiftool -q -overwrite_original -Make=Canon -Model="Canon EOS R6" \
    -DateTimeOriginal="2024:05:03 10:21:40" "$tmp/burst/IMG_0110.JPG"

printf '[Folder]\r\nSendName=%s\r\nSendFolder=%s\r\n[Window]\r\nOrder=DateTaken\r\n' \
    "$(join "${names[@]}")" "$(join "${folders[@]}")" >"$tmp/home/velkar.INI"
for f in "$tmp"/burst/*.JPG; do printf '%s\r\n' "$f"; done >"$tmp/sort.KVX"

start_window 1280 760
poll 100 settled
# The second frame is the reference; the first candidate is thrown away.
xdotool key --delay 150 Next F7
sleep 1
poll 100 settled
xdotool key --delay 300 Delete
sleep 1
poll 100 settled
shoot_window "$window" docs/compare.png
xdotool key --delay 150 Escape F8
sleep 1
poll 150 settled
xdotool key --delay 150 Right
sleep 1
poll 100 settled
shoot_window "$window" docs/survey.png
