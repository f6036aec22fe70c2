#!/usr/bin/env bash
# Installs the system packages VELKAR needs to build, test and run.
# Installs nothing when everything is already present.
set -euo pipefail

packages=(
    build-essential cmake make pkg-config
    qt6-base-dev libgl-dev
    qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
    libjpeg62-turbo-dev libexif-dev zlib1g-dev
    libbenchmark-dev
    xvfb xdotool x11-utils imagemagick
    fonts-vlgothic
    ccache
    desktop-file-utils appstream shared-mime-info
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
