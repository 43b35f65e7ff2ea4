#!/usr/bin/env bash
# Builds and runs every benchmark; each prints its own figures and ratios. Arguments go to every benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."

benchmarks=(
    vl_install_bench
    vl_paint_bench
    vl_startup_bench
)

bash scripts/deps.sh test
bash scripts/build.sh "${benchmarks[@]}"

for benchmark in "${benchmarks[@]}"; do
    echo "== $benchmark"
    case "$benchmark" in
        vl_startup_bench) python3 bench/startup_bench.py --build-dir build "$@" ;;
        *) "build/$benchmark" "$@" ;;
    esac
done

echo "== resource_table_bench"
bash bench/resource_table_bench.sh

# A short fuzzing run per target; inputs that reach new code are added to tests/fuzz/corpus (commit them).
for target in zip_reader settings_reader swap_record; do
    echo "== fuzz_$target (60 s)"
    bash scripts/fuzz.sh run "$target" 60
done
