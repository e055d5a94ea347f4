#!/usr/bin/env bash
# Runs a command on a small virtual desktop: an X server of its own (Xvfb, 1024x768), the
# openbox window manager and a notification area (trayer), as on a user's desktop, so that
# the program's windows get frames and its tray icon a home. DISPLAY is set for the command;
# everything started here ends with it.
#   tools/desktop.sh COMMAND [ARGS...]
# Inside, take a picture with `import -window root FILE.png` and drive windows with xdotool.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

# A display number nobody uses yet.
for _ in $(seq 50); do
  N=$((100 + RANDOM % 400))
  [ -e "/tmp/.X$N-lock" ] || [ -e "/tmp/.X11-unix/X$N" ] || break
done
Xvfb ":$N" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
PIDS+=($!)
export DISPLAY=":$N"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "desktop.sh: Xvfb did not start" >&2; exit 1; }

openbox >/dev/null 2>&1 &
PIDS+=($!)
trayer --edge bottom --align right --widthtype request --height 24 --transparent false \
  --tint 0xd0d0d0 --SetDockType true --expand true >/dev/null 2>&1 &
PIDS+=($!)
# The tray must own its selection before a program asks for it.
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 0.5

"$@"
