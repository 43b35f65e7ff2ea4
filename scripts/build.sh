#!/usr/bin/env bash
# Configures and builds into build/ (targets given as arguments; all by default).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
if [ $# -gt 0 ]; then
    for target in "$@"; do cmake --build build -j2 --target "$target"; done
else
    cmake --build build -j2
fi
