#!/usr/bin/env bash
# Pictures of characters that Windows-1252 cannot hold, typed on the SMS page of the real
# program, logged in against a local riz-service on the virtual desktop (tools/desktop.sh):
#   text-typed.png    "Łódź 😀" typed into the message, "Łukasz" into the receivers and
#                     "Café Łódź" into the sender: each field shows what will be sent
#                     ("Lódz ", "Lukasz", "Café Lódz"), the counters count it, and a tool tip
#                     below the message names the dropped emoji
#   tools/screenshot-text.sh BUILD_DIR [OUT_DIR]
# RIZ_DESKTOP_DISPLAY=N runs the desktop on display :N.
set -euo pipefail
BUILD_DIR=$(cd "${1:?build folder}" && pwd)
OUT_DIR=${2:-$PWD/screenshots-text}
mkdir -p "$OUT_DIR"
OUT_DIR=$(cd "$OUT_DIR" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${RIZ_TEXT_SHOTS_INNER:-}" ]; then
  RIZ_TEXT_SHOTS_INNER=1 exec "$ROOT/tools/desktop.sh" "$0" "$BUILD_DIR" "$OUT_DIR"
fi

. "$ROOT/tools/screenshot-lib.sh"
riz_shots_workdir
riz_start_service
riz_start_client

shot() { sleep 0.7; import -window root "$OUT_DIR/$1"; }
click() { xdotool mousemove "$1" "$2" sleep 0.3 click 1; sleep 0.5; }

riz_register_user
riz_decline_welcome
riz_window '^Parvion RIZ Avivaze *$' >/dev/null
sqlite3 "$WORK/service.sqlite" \
  "UPDATE customers SET credits = 500, confirmed = 1 WHERE email = 'lena.schmidt@example.de'"

# The main window stands at the bottom right of the 1024 x 768 screen; the tab "SMS".
click 615 412
RECEIVER="697 444"
SENDER="620 498"
MESSAGE="658 592"
click $RECEIVER
xdotool type --delay 150 "Łukasz"
click $SENDER
xdotool type --delay 150 "Café Łódź"
[ -z "${RIZ_SHOTS_DEBUG:-}" ] || shot debug-sender.png
click $MESSAGE
xdotool type --delay 150 "Łódź 😀"
# The main window with the tool tip below the message (xdotool's --delay of 150 ms: quicker,
# its remapping of keys for letters outside the keyboard races with the program's reading).
shot text-typed-screen.png
convert "$OUT_DIR/text-typed-screen.png" -crop 550x330+474+380 +repage "$OUT_DIR/text-typed.png"
rm "$OUT_DIR/text-typed-screen.png"

