#!/usr/bin/env bash
# Installs the system packages VELKAR needs to build, test and run.
# Installs nothing when everything is already present.
set -euo pipefail

packages=(
    build-essential cmake make pkg-config
    qt6-base-dev libgl-dev
    qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
    libjpeg62-turbo-dev libexif-dev zlib1g-dev
    # PNG and TIFF decoded row by row into the size they are shown at.
    libpng-dev libtiff-dev
    # GIF's first frame decoded row by row into the size it is shown at.
    libgif-dev
    # Pictures beside JPEG: Qt's WebP and TIFF readers, HEIC/AVIF through
    # libheif (Debian 12's libheif1 links its HEVC and AV1 decoders and
    # encoders, libde265, x265, aom and dav1d, which the tests' fixtures
    # use; HEIC photos are decoded through libavcodec, which is faster, and
    # converted by libswscale), and camera RAW previews through LibRaw.
    qt6-image-formats-plugins libheif-dev libheif1 libde265-0 libx265-199 libaom3 libdav1d6
    libavcodec-dev libswscale-dev
    # Videos: their poster frames read with libavformat and decoded with
    # libavcodec, played through Qt Multimedia (its FFmpeg back end); the
    # tests make their small clips with the ffmpeg program.
    libavformat-dev qt6-multimedia-dev ffmpeg
    libraw-dev
    libbenchmark-dev
    # The date taken benchmark measures against exiftool.
    libimage-exiftool-perl
    xvfb xdotool x11-utils imagemagick
    qt6-wayland sway wtype grim libwayland-dev wayland-protocols
    # On Wayland the running window hands a later start's activation token to
    # the compositor through xdg-activation: Qt's Wayland client module and its
    # protocol code generator, and Qt's private Gui headers for the surface.
    qt6-wayland-dev qt6-wayland-dev-tools qt6-base-private-dev
    fonts-vlgothic fonts-noto-cjk
    # Real photographs for the README's screenshots.
    mate-backgrounds
    ccache
    desktop-file-utils appstream shared-mime-info
    # A FAT image for the tests of a file system that folds letter case.
    dosfstools
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg -s "$p" >/dev/null 2>&1; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
