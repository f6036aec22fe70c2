#!/usr/bin/env bash
# Takes the README's screenshot: VELKAR on a private X server, in the setup a
# new user has (pictures fitted to the window, no palette, the key legend),
# sorting a folder of real photographs: the first photo was given its
# destination with one key, and the second is shown.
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
ja) out=docs/screenshot.png; destinations=(花 森 水辺 空); first_key=a ;;
en) out=docs/screenshot-en.png; destinations=(flowers forest water sky); first_key=f ;;
*) echo "screenshot: unknown language $language (ja or en)" >&2; exit 2 ;;
esac

shot=demo
# shellcheck source=scripts/screenshot-common.sh
. scripts/screenshot-common.sh

mkdir -p "$tmp/trip" "$tmp/sorted" "$tmp/home" "$tmp/run"
chmod 700 "$tmp/run"
# A phone's folder of six photos.
for i in 0 1 2 3 4 5; do
    photo "$tmp/trip/$(printf 'IMG_%04d.JPG' $((i + 1)))" $((i + 4))
done

# Nothing in the settings file but the destinations and the language: every
# other choice is the one a first start makes.
make_destinations "${destinations[@]}"
printf '[Folder]\r\nSendName=%s\r\nSendFolder=%s\r\n[Advanced]\r\nLanguage=%s\r\n' \
    "$(join "${names[@]}")" "$(join "${folders[@]}")" "$language" >"$tmp/home/velkar.INI"
# A job of the six photos, none sorted yet.
for f in "$tmp"/trip/*.JPG; do printf '%s\r\n' "$f"; done >"$tmp/sort.KVX"

start_window 1000 700
# The first destination's key (a Japanese name gets the first free letter,
# a; flowers its f) gives the first photo its destination and shows the
# next, with the note that confirms it.
xdotool key --delay 200 "$first_key"

# Wait until the screen has settled: two captures in a row alike.
poll 100 settled
shoot_window "$window" "$out"
