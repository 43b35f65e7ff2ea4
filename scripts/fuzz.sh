#!/usr/bin/env bash
# The fuzz targets (tests/fuzz): built with clang into build/fuzz, apart from the normal build.
#   fuzz.sh build            configures and builds every target
#   fuzz.sh replay TARGET    runs every input of the target's corpus once; fails on any sanitizer report and on
#                            any input that takes more than a second
#   fuzz.sh run TARGET SECS  fuzzes for SECS seconds, adding each input that reaches new code to the corpus
# TARGET: zip_reader, settings_reader or swap_record.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${VL_FUZZ_BUILD:-build/fuzz}"
action="${1:-}"
target="${2:-}"

fail() {
    echo "$*" >&2
    exit 1
}

build_targets() {
    command -v clang++ >/dev/null || fail "clang++ not found (Debian packages clang and libclang-rt-dev: scripts/deps.sh test)"
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S tests/fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
    nice cmake --build "$build" -j2
}

corpus() {
    case "$target" in
        zip_reader | settings_reader | swap_record) echo "tests/fuzz/corpus/$target" ;;
        *) fail "usage: $0 replay|run zip_reader|settings_reader|swap_record [SECONDS]" ;;
    esac
}

# Leaks are left to the unit tests; every other report aborts the input that caused it.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

case "$action" in
    build) build_targets ;;
    replay)
        dir="$(corpus)"
        [ -x "$build/fuzz_$target" ] || build_targets
        "$build/fuzz_$target" -runs=0 -timeout=1 -rss_limit_mb=2048 "$dir"
        ;;
    run)
        dir="$(corpus)"
        seconds="${3:-60}"
        build_targets
        # New inputs land in a scratch folder first, then are merged into the corpus: only those that add
        # coverage are kept.
        scratch="$(mktemp -d)"
        trap 'rm -rf "$scratch"' EXIT
        "$build/fuzz_$target" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 -max_len=65536 \
            -print_final_stats=1 "$scratch" "$dir"
        "$build/fuzz_$target" -merge=1 "$dir" "$scratch"
        ;;
    *) fail "usage: $0 build | replay TARGET | run TARGET [SECONDS]" ;;
esac
