#!/usr/bin/env bash
# Builds the release: the installer compiled in a Debian 11 root (GCC 10, glibc 2.31) with the C++ runtime,
# FreeType, libpng, libjpeg, zlib and libdeflate linked in, so that it needs nothing but glibc 2.31 or newer
# to start, packed with its licences and user README into dist/vl_installer-VERSION-linux-x86_64.tar.gz, and
# dist/SHA256SUMS. The same commit gives the same bytes: SOURCE_DATE_EPOCH is its commit time.
# Needs root (debootstrap, chroot). The root is made once per machine and kept (scripts/debian_root.sh).
#
#   VL_RELEASE_BUILD_DIR  the build folder (default build-release/build); always seen as /build in the root
#   VL_RELEASE_DIST       where the archive goes (default dist)
#   VL_RELEASE_NO_CCACHE  set to 1 to build without the compiler cache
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

build_dir="${VL_RELEASE_BUILD_DIR:-build-release/build}"
dist="${VL_RELEASE_DIST:-dist}"

# The commit's time stands for "now" everywhere in the build: compilers' __DATE__ and __TIME__, the payload's
# entry times (no git in the root) and the archive's times.
epoch="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || true)}"
[[ "$epoch" =~ ^[0-9]+$ ]] || vl_fail "No commit time for SOURCE_DATE_EPOCH: build from a git checkout, or set SOURCE_DATE_EPOCH."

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

mkdir -p "$build_dir"
# Configured anew each time, so that no library found by an earlier configuration stays in the cache.
rm -f "$build_dir/CMakeCache.txt"
compiler_cache=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
[ "${VL_RELEASE_NO_CCACHE:-0}" = 1 ] && compiler_cache=()
echo "Building in the Debian 11 root (SOURCE_DATE_EPOCH=$epoch)..." >&2
# The C++ runtime is linked in, so the executable asks for no libstdc++ version, whatever the target's
# compiler was, and only for glibc's symbol versions. Every checkout builds at the same paths (/src, /build),
# so the root's compiler cache serves them all, and two builds in different folders give the same bytes.
in_build_root() {
    vl_in_root "$root" "/src=$PWD" "/build=$PWD/$build_dir" "${juce_paths[@]}" -- env SOURCE_DATE_EPOCH="$epoch" "$@"
}
in_build_root nice cmake -S /src -B /build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    "${compiler_cache[@]}" -DCMAKE_PROJECT_INCLUDE=/src/cmake/ReleaseStaticLibs.cmake \
    "-DCMAKE_EXE_LINKER_FLAGS=-static-libstdc++ -static-libgcc" >"$build_dir/../configure.log" ||
    { cat "$build_dir/../configure.log" >&2; vl_fail "Configuring the release build failed."; }
in_build_root nice cmake --build /build -j2 --target vl_installer >&2 || vl_fail "The release build failed."

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")"
[ -n "$version" ] || vl_fail "No project version in $build_dir/CMakeCache.txt."
name="vl_installer-$version-linux-x86_64"
stage="$build_dir/../stage/$name"

rm -rf "$build_dir/../stage"
mkdir -p "$stage"
vl_in_root "$root" "/build=$PWD/$build_dir" -- strip --strip-all -o /build/vl_installer.stripped /build/vl_installer
mv "$build_dir/vl_installer.stripped" "$stage/vl_installer"
install -m 644 LICENSE "$stage/LICENSE"
install -m 644 resources/OFL.txt "$stage/OFL.txt"
sed "s/@VERSION@/$version/g" packaging/README.txt >"$stage/README.txt"
chmod 755 "$stage/vl_installer"

bash scripts/check_release_binary.sh "$stage/vl_installer"

# The same sources give the same archive: fixed owners, order and times.
mkdir -p "$dist"
rm -f "$dist/$name.tar.gz" "$dist/SHA256SUMS"
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" -C "$build_dir/../stage" -cf - "$name" |
    gzip -9 -n >"$dist/$name.tar.gz"
(cd "$dist" && sha256sum "$name.tar.gz" >SHA256SUMS)
echo "$dist/$name.tar.gz"
