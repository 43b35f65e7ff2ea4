#!/usr/bin/env bash
# Installs the Debian packages a command needs (only what is missing):
#   deps.sh          building and running the installer
#   deps.sh test     also the tests and benchmarks, and the plug-in hosts the payload checks load it in
#   deps.sh release  what scripts/release.sh and its check need on the machine itself (the release is
#                    built inside a Debian 11 root that release.sh makes)
set -euo pipefail

purpose="${1:-run}"

packages=(
    # build (CMake configures the tests too, so GoogleTest is part of every build)
    cmake ninja-build g++ pkg-config python3 juce-modules-source
    libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
    lv2-dev libdeflate-dev libexpat1-dev zlib1g-dev libgtest-dev googletest
    # running without a display
    xvfb xauth xfonts-base fontconfig openbox xdotool x11-utils imagemagick
)
hosts=()

if [ "$purpose" = test ]; then
    packages+=(
        # the end-to-end tests and the LV2 check (lv2_validate of lv2-dev runs sordi's sord_validate)
        python3-pil lilv-utils strace sordi
        # the menu entry's test: the desktop's validator, and gio to start the entry as a desktop does
        desktop-file-utils libglib2.0-bin
        # xrdb, to give the window a desktop scale
        x11-xserver-utils
        # benchmarks
        unzip libarchive-tools time bc
        # the fuzz targets: clang with libFuzzer and the sanitizers' run-time
        clang libclang-rt-dev
    )
    # Real hosts for the payload checks; without their recommends (sound servers, desktop extras).
    hosts=(ardour qtractor)
elif [ "$purpose" = release ]; then
    packages=(debootstrap juce-modules-source binutils desktop-file-utils lilv-utils python3)
elif [ "$purpose" != run ]; then
    echo "usage: $0 [test|release]" >&2
    exit 2
fi

missing() {
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
    done
}

mapfile -t missing_packages < <(missing "${packages[@]}")
mapfile -t missing_hosts < <(missing "${hosts[@]}")

if [ $((${#missing_packages[@]} + ${#missing_hosts[@]})) -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    # Another job on the machine may be installing too: wait for its lock instead of failing.
    apt=("${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600)
    "${apt[@]}" update -qq
    if [ ${#missing_packages[@]} -gt 0 ]; then
        echo "Installing: ${missing_packages[*]}"
        "${apt[@]}" install -y -qq "${missing_packages[@]}" >/dev/null
    fi
    if [ ${#missing_hosts[@]} -gt 0 ]; then
        echo "Installing plug-in hosts: ${missing_hosts[*]}"
        "${apt[@]}" install -y -qq --no-install-recommends "${missing_hosts[@]}" >/dev/null
    fi
fi

# The window manager builds any missing font cache on its first start, which can take minutes on a new
# machine and stall the first end-to-end test: build it here, once (instant when it is complete).
[ "$purpose" = release ] || fc-cache
