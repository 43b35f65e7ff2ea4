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

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill ${app:-} ${wm:-} $xvfb 2>/dev/null || true' EXIT
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

openbox >/dev/null 2>&1 &
wm=$!
./build/vl_installer &
app=$!

for _ in $(seq 100); do xdotool search --name '^vl_installer$' >/dev/null 2>&1 && break; sleep 0.1; done
sleep 1
import -window root "$shot"
echo "Screenshot of the running installer: $shot"
