#!/bin/sh
# Installs one payload archive into a temporary home, laid out as the installer lays it out, and checks
# the plug-in in a real host:
#   check_payload_hosts.sh ardour   vst3.zip PYTHON            Ardour's VST3 scanner indexes Quillon as
#                                                              moduleinfo.json describes it
#   check_payload_hosts.sh qtractor clap.zip PYTHON            Qtractor's plug-in scanner loads Quillon
#   check_payload_hosts.sh process  vst3|lv2|clap ARCHIVE PYTHON HOST
#                                                              our host halves a sine through Quillon
set -eu

check="$1"
here="$(dirname "$0")"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"

# format_fact FORMAT PYTHON FIELD: a field of the format's row in the build's screen.json (VL_SCREEN_JSON);
# "bundle" is the product's bundle name with the format's extension.
format_fact() {
    "$2" - "$1" "$3" "${VL_SCREEN_JSON:?names the build's screen.json}" <<'PY'
import json, sys
fmt, field, path = sys.argv[1:]
facts = json.load(open(path))
rows = [row for row in facts["formats"] if row["name"].lower() == fmt]
if not rows:
    sys.exit("FAIL: unknown format %s" % fmt)
print(facts["product"]["bundleName"] + rows[0]["bundle_extension"] if field == "bundle" else rows[0][field])
PY
}

# install FORMAT ARCHIVE PYTHON: unpacks into the format's folder in HOME and prints the installed path.
install() {
    folder="$HOME/$(format_fact "$1" "$3" default_folder)" || exit 2
    top="$(format_fact "$1" "$3" bundle)" || exit 2
    mkdir -p "$folder"
    "$3" "$here/unpack_payload.py" "$2" "$folder" "$top" >&2
    echo "$folder/$top"
}

# first_of PACKAGE PATTERN...: the first existing file among the patterns, or a failure naming the package.
first_of() {
    package="$1"
    shift
    for candidate in "$@"; do
        [ -x "$candidate" ] && { echo "$candidate"; return; }
    done
    echo "FAIL: no $* (Debian package $package)" >&2
    exit 1
}

case "$check" in
    ardour)
        bundle="$(install vst3 "$2" "$3")"
        scanner="$(first_of ardour /usr/lib/ardour*/ardour-vst3-scanner)"
        status=0
        LD_LIBRARY_PATH="$(dirname "$scanner")" "$scanner" -f -v "$bundle" >"$work/out.txt" 2>&1 || status=$?
        if [ "$status" -ne 0 ] || ! grep -q '<VST3Info [^>]*name="Quillon"' "$work/out.txt"; then
            echo "FAIL: $scanner exits $status and does not index Quillon"
            cat "$work/out.txt"
            exit 1
        fi
        # Hosts may read moduleinfo.json instead of loading the binary: it must describe the same class.
        info="$bundle/Contents/Resources/moduleinfo.json"
        cid="$(sed -n 's/.*"CID": *"\([0-9A-F]*\)".*/\1/p' "$info")"
        version="$(sed -n 's/^  "Version": *"\([^"]*\)".*/\1/p' "$info")"
        if ! grep -q "<VST3Info uid=\"$cid\" [^>]*version=\"$version\"" "$work/out.txt"; then
            echo "FAIL: the binary's class is not moduleinfo.json's (CID '$cid', version '$version')"
            cat "$work/out.txt"
            exit 1
        fi
        grep '<VST3Info ' "$work/out.txt"
        ;;
    qtractor)
        plugin="$(install clap "$2" "$3")"
        scanner="$(first_of qtractor /usr/lib/*/qtractor/qtractor_plugin_scan /usr/lib/qtractor/qtractor_plugin_scan)"
        status=0
        echo "CLAP:$plugin" | QT_QPA_PLATFORM=offscreen "$scanner" >"$work/out.txt" 2>&1 || status=$?
        # One line per plug-in: CLAP|name|audio ins:outs|midi ins:outs|params ins:outs|flags|file|index|id
        if [ "$status" -ne 0 ] || ! grep -q '^CLAP|Quillon|2:2|0:0|1:0|' "$work/out.txt"; then
            echo "FAIL: $scanner exits $status and does not load Quillon as a stereo plug-in with one parameter"
            cat "$work/out.txt"
            exit 1
        fi
        cat "$work/out.txt"
        ;;
    process)
        installed="$(install "$2" "$3" "$4")"
        # LV2 hosts find bundles in ~/.lv2 and know a plug-in by its URI; the others take the installed path.
        [ "$2" = lv2 ] && installed="https://www.veltrona.example/plugins/quillon"
        "$5" "$2" "$installed"
        ;;
    *)
        echo "usage: $0 ardour|qtractor|process ..." >&2
        exit 2
        ;;
esac
