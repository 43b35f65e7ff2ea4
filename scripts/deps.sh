#!/usr/bin/env bash
# Installs the Debian packages that building, running, testing and benchmarking need (only what is missing).
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ pkg-config python3 juce-modules-source
    libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
    lv2-dev zlib1g-dev libgtest-dev googletest
    # running without a display, and the end-to-end tests
    xvfb xauth xfonts-base fontconfig openbox xdotool x11-utils x11-xserver-utils imagemagick python3-pil lilv-utils
    # benchmarks
    unzip libarchive-tools time bc
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The window manager builds any missing font cache on its first start, which can take minutes on a new
# machine and stall the first end-to-end test: build it here, once (instant when it is complete).
fc-cache
