#!/usr/bin/env bash
# The release runs where it is meant to: builds it with scripts/release.sh, checks the archive's contents,
# the executable's symbol versions and libraries and the desktop entry, then runs the executable in a minimal
# Debian 11 root that holds only the runtime libraries: --version, --install lv2 with HOME inside the root,
# and lv2ls finds the installed plug-in. Needs root, like scripts/release.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/debian_root.sh

uri="https://www.veltrona.example/plugins/quillon"
expected_files="LICENSE OFL.txt README.txt vl_installer vl_installer.desktop vl_installer.png vl_installer.svg"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

tarball="$(bash scripts/release.sh | tail -n 1)"
[ -f "$tarball" ] || fail "scripts/release.sh made no archive (said: $tarball)"
name="$(basename "$tarball" .tar.gz)"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-release/build/CMakeCache.txt)"
[ "$name" = "vl_installer-$version-linux-x86_64" ] || fail "archive $name is not named for version $version"
(cd "$(dirname "$tarball")" && sha256sum --check --strict SHA256SUMS) || fail "SHA256SUMS does not match $tarball"

work="$(mktemp -d)"
guest=/opt/vl-release-check
runtime_root=""
trap 'rm -rf "$work"; [ -z "$runtime_root" ] || rm -rf "$runtime_root$guest"' EXIT

tar -xzf "$tarball" -C "$work"
[ "$(ls "$work")" = "$name" ] || fail "the archive does not hold exactly one folder $name: $(ls "$work")"
package="$work/$name"
found="$(cd "$package" && find . -mindepth 1 -printf '%P\n' | sort | tr '\n' ' ')"
[ "$found" = "$expected_files " ] || fail "the archive holds '$found', expected '$expected_files'"
[ -x "$package/vl_installer" ] || fail "vl_installer is not executable"

bash scripts/check_release_binary.sh "$package/vl_installer"

desktop-file-validate "$package/vl_installer.desktop" || fail "desktop-file-validate rejects vl_installer.desktop"
grep -qx 'Exec=vl_installer' "$package/vl_installer.desktop" || fail "the desktop entry does not start vl_installer"
grep -qx 'Icon=vl_installer' "$package/vl_installer.desktop" || fail "the desktop entry does not name the icon"

python3 - "$package/vl_installer.png" <<'PY' || fail "vl_installer.png is not a 256 x 256 RGBA PNG"
import struct, sys
data = open(sys.argv[1], "rb").read(32)
width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
sys.exit(0 if data[:8] == b"\x89PNG\r\n\x1a\n" and (width, height, depth, colour) == (256, 256, 8, 6) else 1)
PY
grep -q "vl_installer-$version-linux-x86_64" "$package/README.txt" || fail "README.txt does not name this version"

# A desktop of five years ago: glibc 2.31, FreeType, libpng, libjpeg and zlib, and nothing of X or a compiler.
vl_lock_root bullseye-runtime
runtime_root="$(vl_debian_root bullseye-runtime libfreetype6 libpng16-16 libjpeg62-turbo zlib1g)"
ls "$runtime_root"/lib/x86_64-linux-gnu/libc-2.31.so >/dev/null || fail "the runtime root does not have glibc 2.31"
[ -z "$(find "$runtime_root/usr/lib" "$runtime_root/lib" -name 'libX11.so*' -print -quit)" ] ||
    fail "the runtime root holds libX11, so it cannot show that the command line needs no X"

rm -rf "${runtime_root:?}$guest"
mkdir -p "$runtime_root$guest/home"
install -m 755 "$package/vl_installer" "$runtime_root$guest/vl_installer"
run_in_root() {
    vl_in_root "$runtime_root" -- env HOME="$guest/home" "$guest/vl_installer" "$@"
}

output="$(run_in_root --version 2>&1)" || fail "--version failed in the Debian 11 root: $output"
echo "--version: $output"
grep -qF "$version" <<<"$output" || fail "--version does not show $version"

output="$(run_in_root --install lv2 2>&1)" || fail "--install lv2 failed in the Debian 11 root: $output"
echo "--install lv2: $output"
[ -f "$runtime_root$guest/home/.lv2/Quillon.lv2/manifest.ttl" ] || fail "--install lv2 left no bundle in ~/.lv2"

listed="$(LV2_PATH="$runtime_root$guest/home/.lv2" lv2ls)"
grep -qxF "$uri" <<<"$listed" || fail "lv2ls does not list $uri after --install lv2 (listed: $listed)"
echo "PASS: $name runs in a minimal Debian 11 root and installs an LV2 plug-in that lv2ls finds"
