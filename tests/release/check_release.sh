#!/usr/bin/env bash
# The release runs where it is meant to and rebuilds bit for bit: builds it with scripts/release.sh, checks the
# archive's contents and the executable (symbol versions, only glibc's libraries, full RELRO), then runs it
#   - in a minimal Debian 11 root with FreeType, libpng, libjpeg and zlib: --version, --install lv2 with HOME
#     inside the root, and lv2ls finds the installed plug-in;
#   - in a Debian 12 minbase root with nothing added: --version, --status --json, --install, --uninstall and
#     --add-to-menu succeed (desktop-file-validate takes the entry), and the window fails with its one line;
# and last builds it again in a fresh folder without the compiler cache: the archives' checksums must match.
# Needs root, like scripts/release.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/debian_root.sh

uri="https://www.veltrona.example/plugins/quillon"
app_id="example.veltrona.PluginManager"
expected_files="LICENSE OFL.txt README.txt vl_installer"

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
roots_used=()
cleanup() {
    rm -rf "$work"
    for used in "${roots_used[@]}"; do rm -rf "${used:?}$guest"; done
}
trap cleanup EXIT

tar -xzf "$tarball" -C "$work"
[ "$(ls "$work")" = "$name" ] || fail "the archive does not hold exactly one folder $name: $(ls "$work")"
package="$work/$name"
found="$(cd "$package" && find . -mindepth 1 -printf '%P\n' | sort | tr '\n' ' ')"
[ "$found" = "$expected_files " ] || fail "the archive holds '$found', expected '$expected_files'"
[ -x "$package/vl_installer" ] || fail "vl_installer is not executable"

bash scripts/check_release_binary.sh "$package/vl_installer"
grep -q "vl_installer-$version-linux-x86_64" "$package/README.txt" || fail "README.txt does not name this version"
grep -q -- "--add-to-menu" "$package/README.txt" || fail "README.txt does not tell about --add-to-menu"

# Copies the executable into ROOT with an empty home there; run_in_root then runs it with that HOME.
enter_root() {
    current_root="$1"
    roots_used+=("$current_root")
    rm -rf "${current_root:?}$guest"
    mkdir -p "$current_root$guest/home"
    install -m 755 "$package/vl_installer" "$current_root$guest/vl_installer"
}
run_in_root() {
    vl_in_root "$current_root" -- env HOME="$guest/home" "$guest/vl_installer" "$@"
}

# A desktop of five years ago: glibc 2.31, FreeType, libpng, libjpeg and zlib, and nothing of X or a compiler.
vl_lock_root bullseye-runtime
enter_root "$(vl_debian_root bullseye-runtime libfreetype6 libpng16-16 libjpeg62-turbo zlib1g)"
ls "$current_root"/lib/x86_64-linux-gnu/libc-2.31.so >/dev/null || fail "the runtime root does not have glibc 2.31"
[ -z "$(find "$current_root/usr/lib" "$current_root/lib" -name 'libX11.so*' -print -quit)" ] ||
    fail "the runtime root holds libX11, so it cannot show that the command line needs no X"

output="$(run_in_root --version 2>&1)" || fail "--version failed in the Debian 11 root: $output"
echo "Debian 11 --version: $output"
grep -qF "$version" <<<"$output" || fail "--version does not show $version"

output="$(run_in_root --install lv2 2>&1)" || fail "--install lv2 failed in the Debian 11 root: $output"
echo "Debian 11 --install lv2: $output"
[ -f "$current_root$guest/home/.lv2/Quillon.lv2/manifest.ttl" ] || fail "--install lv2 left no bundle in ~/.lv2"

listed="$(LV2_PATH="$current_root$guest/home/.lv2" lv2ls)"
grep -qxF "$uri" <<<"$listed" || fail "lv2ls does not list $uri after --install lv2 (listed: $listed)"

# A bare Debian 12: minbase, nothing added, so no image, font or X library at all.
vl_lock_root bookworm-bare
enter_root "$(VL_DEBIAN_SUITE=bookworm vl_debian_root bookworm-bare)"
[ -z "$(find "$current_root/usr/lib" -name 'libpng16.so*' -o -name 'libfreetype.so*' -o -name 'libX11.so*' |
    head -n 1)" ] || fail "the bare Debian 12 root holds image, font or X libraries"

output="$(run_in_root --version 2>&1)" || fail "--version failed in the bare Debian 12 root: $output"
grep -qF "$version" <<<"$output" || fail "--version does not show $version in the bare Debian 12 root"

output="$(run_in_root --install 2>&1)" || fail "--install failed in the bare Debian 12 root: $output"
echo "Debian 12 --install: $output"
for bundle in .vst3/Quillon.vst3 .clap/Quillon.clap .lv2/Quillon.lv2; do
    [ -e "$current_root$guest/home/$bundle" ] || fail "--install left no $bundle"
done

output="$(run_in_root --status --json 2>"$work/status.err")" ||
    fail "--status --json failed in the bare Debian 12 root: $output $(cat "$work/status.err")"
python3 - "$output" <<'PY' || fail "--status --json does not say that all three formats are installed: $output"
import json, sys
rows = json.loads(sys.argv[1])
sys.exit(0 if sorted(r["format"] for r in rows) == ["CLAP", "LV2", "VST3"] and
         all(r["state"] == "installed" for r in rows) else 1)
PY

output="$(run_in_root --uninstall 2>&1)" || fail "--uninstall failed in the bare Debian 12 root: $output"
for bundle in .vst3/Quillon.vst3 .clap/Quillon.clap .lv2/Quillon.lv2; do
    [ ! -e "$current_root$guest/home/$bundle" ] || fail "--uninstall left $bundle"
done

output="$(run_in_root --add-to-menu 2>&1)" || fail "--add-to-menu failed in the bare Debian 12 root: $output"
data="$current_root$guest/home/.local/share"
desktop-file-validate "$data/applications/$app_id.desktop" || fail "desktop-file-validate rejects the menu entry"
grep -qx "Exec=$guest/vl_installer" "$data/applications/$app_id.desktop" ||
    fail "the menu entry does not start $guest/vl_installer"
python3 - "$data/icons/hicolor/256x256/apps/$app_id.png" <<'PY' || fail "the menu's icon is not a 256 x 256 RGBA PNG"
import struct, sys
data = open(sys.argv[1], "rb").read(32)
width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
sys.exit(0 if data[:8] == b"\x89PNG\r\n\x1a\n" and (width, height, depth, colour) == (256, 256, 8, 6) else 1)
PY
cmp -s resources/vl_installer.svg "$data/icons/hicolor/scalable/apps/$app_id.svg" ||
    fail "the menu's scalable icon is not resources/vl_installer.svg"

# The window: no display here, so one line and exit status 1, and no crash on the way.
set +e
output="$(vl_in_root "$current_root" -- env -u DISPLAY HOME="$guest/home" "$guest/vl_installer" 2>&1)"
status=$?
set -e
[ "$status" -eq 1 ] && [ "$output" = "vl_installer: no X display (DISPLAY is not set); see --help for the command line" ] ||
    fail "the window without a display gave status $status and: $output"
echo "Debian 12 bare: --version, --install, --status --json, --uninstall, --add-to-menu and the window's message"

# Bit for bit: the same commit built again in a fresh folder, without the compiler cache.
first_sum="$(cut -d ' ' -f 1 "$(dirname "$tarball")/SHA256SUMS")"
rm -rf build-release/rebuild
second="$(VL_RELEASE_BUILD_DIR=build-release/rebuild/build VL_RELEASE_DIST=build-release/rebuild/dist \
    VL_RELEASE_NO_CCACHE=1 bash scripts/release.sh | tail -n 1)"
second_sum="$(cut -d ' ' -f 1 build-release/rebuild/dist/SHA256SUMS)"
[ "$first_sum" = "$second_sum" ] ||
    fail "two builds of one commit differ: $tarball $first_sum, $second $second_sum"
echo "PASS: $name needs only glibc, runs in Debian 11 and a bare Debian 12, and rebuilds bit for bit ($first_sum)"
