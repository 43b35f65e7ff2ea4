#!/usr/bin/env bash
# Builds and runs every benchmark; each prints its own figures and ratios. Arguments go to every benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."

benchmarks=(
    vl_install_bench
)

bash scripts/deps.sh
bash scripts/build.sh "${benchmarks[@]}"

for benchmark in "${benchmarks[@]}"; do
    echo "== $benchmark"
    "build/$benchmark" "$@"
done
