#!/usr/bin/env bash
# Builds and starts the installer. Without a display it runs under Xvfb, saves a screenshot and exits.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
bash scripts/build.sh vl_installer

if [ -n "${DISPLAY:-}" ]; then
    exec ./build/vl_installer
fi

shot="$PWD/build/screenshots/run.png"
mkdir -p "$(dirname "$shot")"

number=90
while [ -e "/tmp/.X${number}-lock" ] || [ -e "/tmp/.X11-unix/X${number}" ]; do number=$((number + 1)); done
display=":$number"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill ${app:-} ${wm:-} $xvfb 2>/dev/null || true' EXIT
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start on $display." >&2; exit 1; }

openbox >/dev/null 2>&1 &
wm=$!
# A window mapped while the window manager is still taking over the screen can be lost: wait until it
# has framed a probe window.
xmessage -title vl-wm-probe probe >/dev/null 2>&1 &
probe=$!
for _ in $(seq 300); do xprop -name vl-wm-probe _NET_FRAME_EXTENTS 2>/dev/null | grep -q "=" && break; sleep 0.1; done
kill "$probe" 2>/dev/null || true
./build/vl_installer &
app=$!

window=""
for _ in $(seq 100); do
    window="$(xdotool search --onlyvisible --name '^vl_installer$' 2>/dev/null | head -n 1)" && [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "The installer's window did not appear." >&2; exit 1; }

sleep 1 # let the first frames reach the screen
import -window "$window" "$shot"
echo "Screenshot of the running installer: $shot"
