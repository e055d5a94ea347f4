#!/usr/bin/env bash
# Pictures of the program when its service cannot be reached and when it is started a second
# time, on a small virtual desktop (tools/desktop.sh), driven with xdotool as a user would:
#   01-offline-home.png        the "Parvion" tab after the service went away: the program's own
#                              German page with "Erneut versuchen"
#   02-offline-help.png        the "Häh?" tab the same way
#   03-retry-loaded.png        the service is back; "Erneut versuchen" loads the help page
#   04-before-second-start.png the window closed (the program waits in the tray)
#   05-second-start-raised.png a second start of the program: the running one shows its window
#                              and the second one ends
#   tools/screenshot-hardening.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
BUILD_DIR=$(cd "${1:?build folder}" && pwd)
OUT_DIR=${2:-$PWD/screenshots-hardening}
mkdir -p "$OUT_DIR"
OUT_DIR=$(cd "$OUT_DIR" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${RIZ_HARDENING_SHOTS_INNER:-}" ]; then
  RIZ_HARDENING_SHOTS_INNER=1 exec "$ROOT/tools/desktop.sh" "$0" "$BUILD_DIR" "$OUT_DIR"
fi

. "$ROOT/tools/screenshot-lib.sh"
riz_shots_workdir
riz_start_service
SERVICE=${PIDS[-1]}

riz_start_client

shot() { sleep "${2:-0.7}"; import -window root "$OUT_DIR/$1"; }
click() { xdotool mousemove "$1" "$2" sleep 0.3 click 1; sleep 0.5; }

riz_register_user
# A new user is offered the welcome credits first; not now.
riz_window '^Willkommen' >/dev/null
xdotool key Escape
riz_window '^Bestätigung$' >/dev/null
xdotool key j # "Ja": a question's default is the answer that loses nothing
sleep 2
WINDOW=$(riz_window '^Parvion RIZ Avivaze *$')
# The main window stands at the bottom right of the 1024 x 768 screen, above the tray; its
# tabs are 88 pixels wide, "Parvion" first, "Häh?" last.
sleep 3 # the home page loads from the service

# The service goes away; showing the "Parvion" tab again reloads the page, which fails.
kill "$SERVICE"
wait "$SERVICE" 2>/dev/null || true
click 615 412 # "SMS"
click 527 412 # "Parvion"
shot 01-offline-home.png 3
click 967 412 # "Häh?"
shot 02-offline-help.png 3

# The service comes back on the same port; "Erneut versuchen" on the help tab loads it.
"$BUILD_DIR/service/riz-service" --listen "127.0.0.1:$PORT" --db "$WORK/service.sqlite" \
  --key "$ROOT/keys/dev-service.key" >"$WORK/service2.out" 2>&1 &
PIDS+=($!)
sleep 1
click 557 573 # the button under the texts
shot 03-retry-loaded.png 3

# Closing the window only hides it; a second start brings it back to the front.
xdotool windowfocus --sync "$WINDOW"
xdotool key alt+F4
shot 04-before-second-start.png 1
"$BUILD_DIR/shell/riz-avivaze" >"$WORK/second.out" 2>&1 || true
riz_window '^Parvion RIZ Avivaze *$' >/dev/null
shot 05-second-start-raised.png 1
echo "second start:" && grep -a "answered" "$WORK/second.out" || true
ls -l "$OUT_DIR"
