#!/usr/bin/env bash
# Takes the README's picture of the overview: VELKAR on a private X server
# with a job of a dozen generated photos, some sorted into three
# destinations and the rest not yet, shown with F6, two photos selected.
# Writes docs/overview.png.
#
# Uses $BUILD_DIR/velkar (BUILD_DIR defaults to build) and builds it with
# `make build` when it is missing. Needs Xvfb, xdotool and ImageMagick, which
# scripts/install-deps.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
program="$BUILD_DIR/velkar"
out=docs/overview.png

if [ ! -x "$program" ]; then
    make build BUILD_DIR="$BUILD_DIR"
fi
for tool in Xvfb xdotool import convert; do
    if ! command -v "$tool" >/dev/null; then
        echo "screenshot: $tool is missing; run 'make deps' first" >&2
        exit 1
    fi
done

tmp=$(mktemp -d /tmp/velkar-overview.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

poll() {
    local tries=$1
    shift
    until "$@"; do
        tries=$((tries - 1))
        if [ "$tries" -le 0 ]; then
            echo "screenshot: gave up waiting for: $*" >&2
            return 1
        fi
        sleep 0.1
    done
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
pids+=($!)
poll 100 test -s "$tmp/display"
export DISPLAY=":$(head -n1 "$tmp/display")"

mkdir -p "$tmp/trip" "$tmp/sorted" "$tmp/home" "$tmp/run" "$tmp/cache"
chmod 700 "$tmp/run" "$tmp/cache"
picture() { # name, sky, ground, sun
    convert -size 600x400 "gradient:$2" \
        -fill "$3" -draw "polygon 0,260 150,210 330,250 470,200 600,235 600,400 0,400" \
        -fill "$4" -draw "circle 460,110 460,150" \
        -attenuate 0.4 +noise Gaussian -quality 90 "$tmp/trip/$1"
}
skies=('skyblue-white' 'navy-orchid' 'orange-lightyellow' 'steelblue-lavender')
grounds=('seagreen' 'darkolivegreen' 'sienna' 'forestgreen')
suns=('gold' 'khaki' 'orangered' 'white')
for i in $(seq 1 12); do
    k=$(((i * 7) % 4))
    picture "$(printf 'IMG_%04d.JPG' "$i")" "${skies[$k]}" "${grounds[$(((i + 1) % 4))]}" "${suns[$k]}"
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

capture() { import -window root rgb:- | md5sum; }
settled() {
    local now
    now=$(capture)
    [ "$now" = "$(cat "$tmp/last" 2>/dev/null)" ] && return 0
    echo "$now" >"$tmp/last"
    return 1
}
sleep 1
poll 100 settled

eval "$(xdotool getwindowgeometry --shell "$window")"
mkdir -p docs
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -strip "$out"
echo "screenshot: wrote $out (${WIDTH}x${HEIGHT})"
