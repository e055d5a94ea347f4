#!/usr/bin/env bash
# Runs the program as a new user would on a fresh installation, under a virtual X server and
# against a local riz-service, and saves pictures along the way:
#   01-new-user-dialog.png     the new-user dialog at the first start
#   02-new-user-filled.png     the form filled in
#   03-registered-notice.png   the notice after the registration
#   04-optional-data.png       the page for the optional data
#   main-window.png            the main window of the logged-in user
#   tray-menu.png, tray-menu-only.png   the tray menu with the log-off item for that user
# The typing and clicking is done with xdotool, as a user would.
#   tools/screenshot.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
BUILD_DIR=$(cd "${1:?build folder}" && pwd)
OUT_DIR=${2:-$PWD/screenshots}
mkdir -p "$OUT_DIR"
OUT_DIR=$(cd "$OUT_DIR" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/tools/screenshot-lib.sh"
riz_shots_workdir
riz_start_service

# A virtual screen of our own.
DISPLAY_NUM=$((90 + RANDOM % 100))
Xvfb ":$DISPLAY_NUM" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
PIDS+=($!)
export DISPLAY=":$DISPLAY_NUM"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

export RIZ_AVIVAZE_SCREENSHOT_DIR="$OUT_DIR"
riz_start_client

shot() { import -window root "$OUT_DIR/$1"; }
riz_window '^Parvion RIZ Avivaze$' >/dev/null
sleep 1
shot 01-new-user-dialog.png
# The address field has the focus; the fields follow in tab order.
xdotool type --delay 20 "lena.schmidt@example.de"
xdotool key Tab; xdotool type --delay 20 "Sonne2026"
xdotool key Tab; xdotool type --delay 20 "Sonne2026"
xdotool key Tab Tab; xdotool type --delay 20 "Lena"
xdotool key Tab; xdotool type --delay 20 "Schmidt"
sleep 0.5
shot 02-new-user-filled.png
xdotool key Return
riz_window '^Information$' >/dev/null
sleep 0.5
shot 03-registered-notice.png
xdotool key Return
sleep 1
shot 04-optional-data.png
# "Abbrechen" on the optional page ends the dialog with the registration kept.
xdotool key Escape
# The program shows its main window, takes its pictures and ends by itself.
for _ in $(seq 150); do
  kill -0 "$CLIENT" 2>/dev/null || break
  sleep 0.2
done
ls -l "$OUT_DIR"
