#!/usr/bin/env bash
# Builds the release: the installer compiled in a Debian 11 root (GCC 10, glibc 2.31) with the C++ runtime
# linked in, so that it runs on every distribution with glibc 2.31 or newer, packed with its desktop entry,
# icon, licences and user README into dist/vl_installer-VERSION-linux-x86_64.tar.gz, and dist/SHA256SUMS.
# Needs root (debootstrap, chroot). The root is made once per machine and kept (scripts/debian_root.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/debian_root.sh

[ "$(id -u)" -eq 0 ] || vl_fail "scripts/release.sh needs root: it builds inside a Debian 11 root (debootstrap, chroot)."

bash scripts/deps.sh release >&2

# The JUCE modules and CMake package of this machine's juce-modules-source, lent to the root at the same paths.
# The package's tools (juceaide, the LV2 helper) must exist for its CMake files but are never run here.
juce_package="$(ls -d /usr/lib/*/cmake/JUCE-7.0.5 2>/dev/null | head -n 1)"
juce_tools="${juce_package%/cmake/*}/juce"
[ -f "$juce_package/JUCEConfig.cmake" ] && [ -d "$juce_tools" ] && [ -d /usr/share/juce/modules ] ||
    vl_fail "No JUCE 7.0.5 in /usr/share/juce and /usr/lib/*/cmake (Debian package juce-modules-source)."
juce_paths=("/usr/share/juce=/usr/share/juce" "$juce_package=$juce_package" "$juce_tools=$juce_tools")

build_packages=(
    g++ cmake ninja-build pkg-config python3
    libfreetype-dev libpng-dev libjpeg-dev zlib1g-dev libdeflate-dev libexpat1-dev
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev libxrender-dev
    lv2-dev ccache
)

vl_lock_root bullseye-build
root="$(vl_debian_root bullseye-build "${build_packages[@]}")"

# libdeflate and expat are linked in, as not every desktop has them: the root offers only their static
# libraries, so that pkg-config's -ldeflate (Debian 11's package has no .pc file: it is written here) and
# -lexpat, and find_library, pick them.
rm -f "$root/usr/lib/x86_64-linux-gnu/libdeflate.so" "$root/usr/lib/x86_64-linux-gnu/libexpat.so"
mkdir -p "$root/usr/local/lib/pkgconfig"
printf '%s\n' "Name: libdeflate" "Description: DEFLATE, zlib and gzip (de)compression" "Version: 1.7" \
    "Cflags:" "Libs: -ldeflate" >"$root/usr/local/lib/pkgconfig/libdeflate.pc"

mkdir -p build-release/build
echo "Building in the Debian 11 root..." >&2
# The C++ runtime is linked in, so the executable asks for no libstdc++ version, whatever the target's
# compiler was, and only for glibc's symbol versions. Every checkout builds at the same paths (/src, /build), so the
# root's compiler cache serves them all.
vl_in_root "$root" "/src=$PWD" "/build=$PWD/build-release/build" "${juce_paths[@]}" -- \
    nice cmake -S /src -B /build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    "-DCMAKE_EXE_LINKER_FLAGS=-static-libstdc++ -static-libgcc" >build-release/configure.log ||
    { cat build-release/configure.log >&2; vl_fail "Configuring the release build failed."; }
vl_in_root "$root" "/src=$PWD" "/build=$PWD/build-release/build" "${juce_paths[@]}" -- \
    nice cmake --build /build -j2 --target vl_installer vl_render_icon >&2 ||
    vl_fail "The release build failed."

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-release/build/CMakeCache.txt)"
[ -n "$version" ] || vl_fail "No project version in build-release/build/CMakeCache.txt."
name="vl_installer-$version-linux-x86_64"
stage="build-release/stage/$name"

rm -rf build-release/stage
mkdir -p "$stage"
vl_in_root "$root" "/build=$PWD/build-release/build" -- \
    strip --strip-all -o /build/vl_installer.stripped /build/vl_installer
mv build-release/build/vl_installer.stripped "$stage/vl_installer"
vl_in_root "$root" "/build=$PWD/build-release/build" -- /build/vl_render_icon /build/vl_installer.png 256
install -m 644 build-release/build/vl_installer.png "$stage/vl_installer.png"
install -m 644 resources/vl_installer.svg "$stage/vl_installer.svg"
install -m 644 packaging/vl_installer.desktop "$stage/vl_installer.desktop"
install -m 644 LICENSE "$stage/LICENSE"
install -m 644 resources/OFL.txt "$stage/OFL.txt"
sed "s/@VERSION@/$version/g" packaging/README.txt >"$stage/README.txt"
chmod 755 "$stage/vl_installer"

bash scripts/check_release_binary.sh "$stage/vl_installer"

# The same sources give the same archive: fixed owners, order and times.
mtime="$(git log -1 --format=%ct 2>/dev/null || date +%s)"
mkdir -p dist
rm -f "dist/$name.tar.gz" dist/SHA256SUMS
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$mtime" -C build-release/stage -cf - "$name" |
    gzip -9 -n >"dist/$name.tar.gz"
(cd dist && sha256sum "$name.tar.gz" >SHA256SUMS)
echo "dist/$name.tar.gz"
