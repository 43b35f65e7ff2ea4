#!/usr/bin/env bash
# Configures and builds into build/ (targets given as arguments; all by default). A compiler cache is used
# when the machine has ccache.
set -euo pipefail
cd "$(dirname "$0")/.."

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
if [ $# -gt 0 ]; then
    for target in "$@"; do cmake --build build -j2 --target "$target"; done
else
    cmake --build build -j2
fi
