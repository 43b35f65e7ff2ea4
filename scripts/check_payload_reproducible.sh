#!/bin/sh
# Builds the payload archives again in a fresh build folder elsewhere and compares them byte for byte with
# the build's own, so that neither time stamps nor build paths nor anything else of the build leak in:
#   check_payload_reproducible.sh SOURCE_DIR BUILT_ARCHIVE_DIR
set -eu

source_dir="$1"
built="$2"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A compiler cache would hand back the first build's objects and hide a difference.
export CCACHE_DISABLE=1

if ! { cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF &&
       cmake --build "$work/build" --target vl_payload_archives; } >"$work/log.txt" 2>&1; then
    echo "FAIL: the second payload build failed"
    cat "$work/log.txt"
    exit 1
fi

status=0
for archive in lv2.zip clap.zip vst3.zip; do
    if cmp -s "$built/$archive" "$work/build/payload/$archive"; then
        echo "same bytes: $archive"
    else
        echo "FAIL: $archive differs between two builds"
        status=1
    fi
done
exit $status
