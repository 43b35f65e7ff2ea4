#!/bin/sh
# Unpacks the LV2 payload archive, validates its data and runs the plug-in in lilv's tools:
#   check_lv2_payload.sh lv2.zip [python3 [MINOR MICRO]]
# Fails when lv2_validate finds an error, the bundle is not found, lv2info fails or warns, the plug-in's
# lv2:minorVersion and lv2:microVersion are not the given ones (or are odd, or minor is 0: lilv would take it
# for a development release), or lv2apply does not apply the gain.
set -eu

archive="$1"
python="${2:-python3}"
minor="${3:-}"
micro="${4:-}"
uri="https://www.veltrona.example/plugins/quillon"

for tool in lv2ls lv2info lv2apply; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool not found (Debian package lilv-utils)"; exit 1; }
done
command -v lv2_validate >/dev/null || { echo "FAIL: lv2_validate not found (Debian package lv2-dev)"; exit 1; }
command -v sord_validate >/dev/null || { echo "FAIL: sord_validate not found (Debian package sordi)"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/lv2"

# Unpack with the archive's modes, and insist on a single top-level bundle.
"$python" "$(dirname "$0")/unpack_payload.py" "$archive" "$work/lv2" Quillon.lv2

# Only the standard LV2 vocabularies besides our bundle, so nothing else installed can interfere.
export LV2_PATH="$work/lv2:/usr/lib/lv2"

if ! lv2ls | grep -qx "$uri"; then
    echo "FAIL: lv2ls does not list $uri"
    lv2ls
    exit 1
fi

# Every statement of the bundle against the LV2 specifications' vocabularies.
if ! lv2_validate "$work"/lv2/Quillon.lv2/*.ttl >"$work/validate.txt" 2>&1 ||
    ! grep -q '^Found 0 errors' "$work/validate.txt"; then
    echo "FAIL: lv2_validate reports errors"
    grep -v '^Skipping' "$work/validate.txt"
    exit 1
fi

if ! lv2info "$uri" >"$work/info.txt" 2>"$work/info.err" ||
    ! lv2info -p "$work/description.ttl" "$uri" >/dev/null 2>>"$work/info.err"; then
    echo "FAIL: lv2info failed"
    cat "$work/info.err"
    exit 1
fi

if [ -s "$work/info.err" ]; then
    echo "FAIL: lv2info reported problems"
    cat "$work/info.err"
    exit 1
fi

for expected in 'Symbol: *gain' 'Trim -6 dB' 'libQuillon.so'; do
    grep -q "$expected" "$work/info.txt" || { echo "FAIL: lv2info shows no '$expected'"; cat "$work/info.txt"; exit 1; }
done

# The version as lilv reads it (lv2info writes the plug-in's whole description).
found_minor="$(sed -n 's/^[[:space:]]*lv2:minorVersion \([0-9]*\) *[;.]$/\1/p' "$work/description.ttl")"
found_micro="$(sed -n 's/^[[:space:]]*lv2:microVersion \([0-9]*\) *[;.]$/\1/p' "$work/description.ttl")"
case "$found_minor.$found_micro" in
*[!0-9.]* | .* | *.) echo "FAIL: no lv2:minorVersion and lv2:microVersion"; cat "$work/description.ttl"; exit 1 ;;
esac
if [ $((found_minor % 2)) -ne 0 ] || [ $((found_micro % 2)) -ne 0 ] || [ "$found_minor" -eq 0 ]; then
    echo "FAIL: version $found_minor.$found_micro is a development release to lilv (odd, or minor 0)"
    exit 1
fi
if [ -n "$minor" ] && [ "$found_minor.$found_micro" != "$minor.$micro" ]; then
    echo "FAIL: lv2info shows version $found_minor.$found_micro, expected $minor.$micro"
    exit 1
fi
echo "lv2info: version $found_minor.$found_micro; lv2_validate: no errors"

# A stereo sine with different levels per channel, then -6 dB through the plug-in.
"$python" - "$work/in.wav" <<'EOF'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2)
    w.setsampwidth(2)
    w.setframerate(48000)
    frames = bytearray()
    for i in range(9600):
        s = math.sin(2 * math.pi * 440 * i / 48000)
        frames += struct.pack("<hh", round(16000 * s), round(-8000 * s))
    w.writeframes(bytes(frames))
EOF

if ! lv2apply -i "$work/in.wav" -o "$work/out.wav" -c gain -6 "$uri" >"$work/apply.txt" 2>&1; then
    echo "FAIL: lv2apply failed"
    cat "$work/apply.txt"
    exit 1
fi

"$python" - "$work/in.wav" "$work/out.wav" <<'EOF'
import struct, sys, wave

def read(path):
    with wave.open(path, "rb") as w:
        if (w.getnchannels(), w.getsampwidth()) != (2, 2):
            sys.exit("FAIL: %s is not 16-bit stereo" % path)
        data = w.readframes(w.getnframes())
    return struct.unpack("<%dh" % (len(data) // 2), data)

source, result = read(sys.argv[1]), read(sys.argv[2])
if len(source) != len(result):
    sys.exit("FAIL: %d samples in, %d out" % (len(source), len(result)))

gain = 10 ** (-6 / 20)
worst = max(abs(r - s * gain) for s, r in zip(source, result))
if worst > 2:
    sys.exit("FAIL: output is off the -6 dB input by up to %d steps" % worst)
print("lv2apply: %d samples at -6 dB, largest error %d steps" % (len(result), worst))
EOF

echo "PASS: $uri loads and processes"
