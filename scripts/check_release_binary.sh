#!/usr/bin/env bash
# Checks that a release executable runs on systems with glibc 2.31: check_release_binary.sh EXECUTABLE
# Its glibc symbol versions are 2.31 at most, the C++ runtime is linked in (no GLIBCXX or CXXABI versions),
# it needs no library but glibc's, and it is hardened: full RELRO (read-only after relocation, every symbol
# bound at start). Prints what it found; fails naming what is wrong.
set -euo pipefail

executable="$1"
max_glibc=2.31
allowed_libraries=(libc.so.6 libm.so.6 libdl.so.2 libpthread.so.0 librt.so.1 ld-linux-x86-64.so.2)

for tool in objdump readelf; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool not found (Debian package binutils)" >&2; exit 1; }
done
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
    [[ " ${allowed_libraries[*]} " == *" $library "* ]] || failures+=("needs $library, which is not part of glibc")
done

# Full RELRO: a GNU_RELRO segment, and BIND_NOW (FLAGS BIND_NOW or FLAGS_1 NOW) so that it covers the GOT.
segments="$(readelf -W -l "$executable")"
dynamic="$(readelf -W -d "$executable")"
grep -q 'GNU_RELRO' <<<"$segments" || failures+=("no RELRO segment (link with -z relro)")
grep -qE '\((FLAGS|FLAGS_1)\).*\b(BIND_NOW|NOW)\b' <<<"$dynamic" || failures+=("no BIND_NOW: partial RELRO only (link with -z now)")

echo "$executable: newest glibc version GLIBC_${newest_glibc:-none}; needs $(echo $needed); full RELRO checked"
if [ ${#failures[@]} -gt 0 ]; then
    printf 'FAIL: %s\n' "${failures[@]}" >&2
    exit 1
fi
