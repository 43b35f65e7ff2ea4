#!/usr/bin/env bash
# Checks that a release executable runs on systems with glibc 2.31: check_release_binary.sh EXECUTABLE
# Its glibc symbol versions are 2.31 at most, the C++ runtime is linked in (no GLIBCXX or CXXABI versions),
# and it links only libraries every desktop has. Prints what it found; fails naming what is wrong.
set -euo pipefail

executable="$1"
max_glibc=2.31
allowed_libraries=(
    libc.so.6 libm.so.6 libdl.so.2 libpthread.so.0 librt.so.1 ld-linux-x86-64.so.2
    libfreetype.so.6 libpng16.so.16 libjpeg.so.62 libz.so.1
)

command -v objdump >/dev/null || { echo "FAIL: objdump not found (Debian package binutils)" >&2; exit 1; }
headers="$(objdump -p "$executable")" || { echo "FAIL: objdump cannot read $executable" >&2; exit 1; }
symbols="$(objdump -T "$executable")"
failures=()

# The versions the loader demands (objdump -p) and those of every dynamic symbol (objdump -T).
versions="$(printf '%s\n%s\n' "$headers" "$symbols" | grep -oE '\b(GLIBC|GLIBCXX|CXXABI)_[0-9][0-9.]*' | sort -u -V)"
newest_glibc="$(grep '^GLIBC_' <<<"$versions" | sed 's/^GLIBC_//' | tail -n 1)"
[ -n "$newest_glibc" ] || failures+=("no GLIBC symbol versions at all: is this a dynamic x86-64 executable?")
if [ -n "$newest_glibc" ] && [ "$(printf '%s\n%s\n' "$newest_glibc" "$max_glibc" | sort -V | tail -n 1)" != "$max_glibc" ]; then
    failures+=("needs GLIBC_$newest_glibc, newer than $max_glibc: $(grep '^GLIBC_' <<<"$versions" | tr '\n' ' ')")
fi
if cxx="$(grep -E '^(GLIBCXX|CXXABI)_' <<<"$versions")"; then
    failures+=("the C++ runtime is not linked in; needs $(tr '\n' ' ' <<<"$cxx")")
fi

needed="$(awk '$1 == "NEEDED" { print $2 }' <<<"$headers")"
for library in $needed; do
    [[ " ${allowed_libraries[*]} " == *" $library "* ]] || failures+=("links $library, which not every desktop has")
done

echo "$executable: newest glibc version GLIBC_${newest_glibc:-none}; links $(echo $needed)"
if [ ${#failures[@]} -gt 0 ]; then
    printf 'FAIL: %s\n' "${failures[@]}" >&2
    exit 1
fi
