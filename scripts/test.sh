#!/usr/bin/env bash
# Builds everything and runs every test (unit and end-to-end) through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh test
bash scripts/deps.sh release
bash scripts/build.sh
cd build
ctest --output-on-failure --timeout 600
