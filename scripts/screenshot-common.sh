# shellcheck shell=bash
# The part the README's screenshot scripts share, sourced by them after they
# set BUILD_DIR and a name for their temporary folder (shot): the program
# built when missing, the tools checked, a temporary folder removed at exit
# with every process started, a private X server on the first free display,
# real photographs, and waiting for the screen to settle.
#
# Sets program, tmp and DISPLAY; defines poll, photo, make_destinations,
# join, start_window, settled and shoot_window. Needs Xvfb, xdotool and
# ImageMagick, which scripts/install-deps.sh installs.

program="$BUILD_DIR/velkar"
if [ ! -x "$program" ]; then
    make build BUILD_DIR="$BUILD_DIR"
fi
for tool in Xvfb xdotool import convert; do
    if ! command -v "$tool" >/dev/null; then
        echo "screenshot: $tool is missing; run 'make deps' first" >&2
        exit 1
    fi
done

tmp=$(mktemp -d "/tmp/velkar-${shot:-shot}.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

# Polls a command until it succeeds, for at most $1 tenths of a second.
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

# A 24-bit screen on the first free display; Xvfb writes its number to fd 3.
# No reset when the last client leaves, as each xdotool call does.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
pids+=($!)
poll 100 test -s "$tmp/display"
DISPLAY=":$(head -n1 "$tmp/display")"
export DISPLAY

# Real photographs: Debian's MATE nature wallpapers (mate-backgrounds, which
# scripts/install-deps.sh installs), as large as a phone's photos.
photos=(/usr/share/backgrounds/mate/nature/*.jpg)
if [ ! -f "${photos[0]}" ]; then
    echo "screenshot: the photographs of mate-backgrounds are missing; run 'make deps' first" >&2
    exit 1
fi
# Copies the n-th photograph (counting from 0, round the set) to path.
photo() {
    cp "${photos[$(($2 % ${#photos[@]}))]}" "$1"
}

# True once two captures of the screen in a row are alike.
settled() {
    local now
    now=$(import -window root rgb:- | md5sum)
    [ "$now" = "$(cat "$tmp/last" 2>/dev/null)" ] && return 0
    echo "$now" >"$tmp/last"
    return 1
}

# Writes the part of the screen that window covers to $2, or more: $3 a
# right edge to reach (a window beside it).
shoot_window() {
    # getwindowgeometry --shell sets all six.
    # shellcheck disable=SC2034
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    if [ -n "${3:-}" ] && [ "$3" -gt $((X + WIDTH)) ]; then
        WIDTH=$(($3 - X))
    fi
    mkdir -p "$(dirname "$2")"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -strip "$2"
    echo "screenshot: wrote $2 (${WIDTH}x${HEIGHT})"
}

# Makes a folder under $tmp/sorted for each name given and sets names and
# folders (with its slash) for the settings file; join glues them with
# commas as a SendName= or SendFolder= value wants.
make_destinations() {
    names=()
    folders=()
    local name
    for name in "$@"; do
        mkdir -p "$tmp/sorted/$name"
        names+=("$name")
        folders+=("$tmp/sorted/$name/")
    done
}
join() {
    local IFS=,
    echo "$*"
}

# Starts the program on $tmp/sort.KVX with $tmp/home as its home, sizes its
# window to $1 x $2 and gives it the keyboard; sets window. Variables to
# pass besides (XDG_CACHE_HOME=..., say) go in the environment of the call.
start_window() {
    VELKAR_HOME="$tmp/home" VELKAR_RUNTIME_DIR="$tmp/run" XDG_RUNTIME_DIR="$tmp/run" \
        QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 LC_ALL=C.UTF-8 \
        "$program" "$tmp/sort.KVX" 2>"$tmp/velkar.log" &
    pids+=($!)
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^sort\.KVX - VELKAR$' | head -n1)
    xdotool windowsize --sync "$window" "$1" "$2"
    xdotool windowfocus --sync "$window"
}
