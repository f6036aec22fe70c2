#!/usr/bin/env bash
# Takes the README's picture of the overview: VELKAR on a private X server
# with a job of a dozen real photographs, some sorted into three
# destinations and the rest not yet, shown with F6, two photos selected.
# Writes docs/overview.png.
#
# Uses $BUILD_DIR/velkar (BUILD_DIR defaults to build) and builds it with
# `make build` when it is missing; see scripts/screenshot-common.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
out=docs/overview.png
shot=overview
# shellcheck source=scripts/screenshot-common.sh
. scripts/screenshot-common.sh

mkdir -p "$tmp/trip" "$tmp/sorted" "$tmp/home" "$tmp/run" "$tmp/cache"
chmod 700 "$tmp/run" "$tmp/cache"
for i in $(seq 1 12); do
    photo "$tmp/trip/$(printf 'IMG_%04d.JPG' "$i")" $((i - 1))
done

destinations=(花 森 水辺)
make_destinations "${destinations[@]}"
printf '[Folder]\r\nSendName=%s\r\nSendFolder=%s\r\n' \
    "$(join "${names[@]}")" "$(join "${folders[@]}")" >"$tmp/home/velkar.INI"
# Eight of the twelve sorted, one of them by a wrong key press.
assign=(0 1 1 3 0 2 1 0 2 0 0 3)
{
    printf 'CurrentPosition=4\r\n'
    i=0
    for f in "$tmp"/trip/*.JPG; do
        d=${assign[$i]}
        if [ "$d" -eq 0 ]; then
            printf '%s\r\n' "$f"
        else
            printf '"%s","%s"\r\n' "$f" "${folders[$((d - 1))]}"
        fi
        i=$((i + 1))
    done
} >"$tmp/sort.KVX"

XDG_CACHE_HOME="$tmp/cache" start_window 800 620
# F6: the overview, the current file selected; Shift+Right takes the next
# one into the selection.
xdotool key --delay 200 F6 shift+Right

sleep 1
poll 100 settled

shoot_window "$window" "$out"
