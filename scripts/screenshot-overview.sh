#!/usr/bin/env bash
# Takes the README's picture of the overview: VELKAR on a private X server
# with a job of a dozen generated photos, some sorted into three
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
skies=('skyblue-white' 'navy-orchid' 'orange-lightyellow' 'steelblue-lavender')
grounds=('seagreen' 'darkolivegreen' 'sienna' 'forestgreen')
suns=('gold' 'khaki' 'orangered' 'white')
for i in $(seq 1 12); do
    k=$(((i * 7) % 4))
    picture "$tmp/trip/$(printf 'IMG_%04d.JPG' "$i")" "${skies[$k]}" "${grounds[$(((i + 1) % 4))]}" "${suns[$k]}"
done

destinations=(風景 家族 猫)
names=() folders=()
for name in "${destinations[@]}"; do
    mkdir -p "$tmp/sorted/$name"
    names+=("$name")
    folders+=("$tmp/sorted/$name/")
done
join() { local IFS=,; echo "$*"; }
printf '[Folder]\r\nSendName=%s\r\nSendFolder=%s\r\n[Setting]\r\nJPEGScale=4\r\n' \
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

VELKAR_HOME="$tmp/home" VELKAR_RUNTIME_DIR="$tmp/run" XDG_RUNTIME_DIR="$tmp/run" \
    XDG_CACHE_HOME="$tmp/cache" QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 \
    LC_ALL=C.UTF-8 "$program" "$tmp/sort.KVX" 2>"$tmp/velkar.log" &
pids+=($!)

window=$(timeout 60 xdotool search --sync --onlyvisible --name '^sort\.KVX - VELKAR$' | head -n1)
xdotool windowsize --sync "$window" 800 620
xdotool windowfocus --sync "$window"
# F6: the overview, the current file selected; Shift+Right takes the next
# one into the selection.
xdotool key --delay 200 F6 shift+Right

sleep 1
poll 100 settled

shoot_window "$window" "$out"
