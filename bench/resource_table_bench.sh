#!/usr/bin/env bash
# Cost of building the embedded resource table with real-size archives (three of ~14 MB, made here),
# against the same table as C array literals (JUCE's juceaide generator) for one archive.
# Prints wall time and the compiler's peak memory.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cxx="${CXX:-g++}"
juceaide=/usr/lib/x86_64-linux-gnu/juce/juceaide

for name in lv2 clap vst3; do
    head -c 14500000 /dev/urandom > "$work/$name.zip"
done

files="$work/lv2.zip|$work/clap.zip|$work/vst3.zip"
for f in SF-Pro-Rounded-Regular.otf SF-Pro-Rounded-Semibold.otf vl_figure.png icon_aax.svg icon_auv2.svg \
         icon_auv3.svg icon_clap.svg icon_discord.svg icon_eula.svg icon_help.svg icon_install.svg icon_lv2.svg \
         icon_mail.svg icon_manual.svg icon_success.svg icon_vst3.svg icon_warning.svg icon_web.svg \
         icon_changelog.svg logo_veltrona.svg CHANGELOG.md; do
    files="$files|$root/resources/$f"
done

measure () # label, command...: prints "seconds peak-kB"
{
    local label="$1"; shift
    /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt" || { cat "$work/err.txt"; exit 1; }
    read -r seconds kb < "$work/time.txt"
    printf '%-48s %8.2f s %10.1f MB\n' "$label" "$seconds" "$(echo "$kb / 1024" | bc -l)"
    echo "$seconds $kb" > "$work/last.txt"
}

echo "Resource table with three 14.5 MB archives and the 21 other files:"
measure "generate (cmake -P)" cmake "-DOUT_DIR=$work/gen" "-DFILES=$files" -P "$root/scripts/generate_binary_data.cmake"
measure "compile BinaryData.cpp (.incbin)" "$cxx" -std=c++17 -O2 -c "$work/gen/BinaryData.cpp" -o "$work/ours.o"
read -r our_s our_kb < "$work/last.txt"

echo
echo "Reference: C array literals from juceaide, one 14.5 MB archive only:"
echo "$work/vst3.zip" > "$work/list.txt"
mkdir -p "$work/ref"
measure "generate (juceaide binarydata)" "$juceaide" binarydata BinaryData BinaryData.h "$work/ref" "$work/list.txt"
measure "compile BinaryData1.cpp (C array)" "$cxx" -std=c++17 -O2 -c "$work/ref/BinaryData1.cpp" -o "$work/ref.o"
read -r ref_s ref_kb < "$work/last.txt"

echo
printf 'ours (3 archives) / reference (1 archive): time %.3f, peak memory %.3f\n' \
    "$(echo "$our_s / $ref_s" | bc -l)" "$(echo "$our_kb / $ref_kb" | bc -l)"
printf 'target: under 15 s and 1024 MB for the whole table -> %s\n' \
    "$( (( $(echo "$our_s < 15 && $our_kb < 1048576" | bc -l) )) && echo met || echo MISSED)"
