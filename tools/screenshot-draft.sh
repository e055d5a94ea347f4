#!/usr/bin/env bash
# Pictures of the draft kept as it is typed, in the real program on a small virtual desktop
# (tools/desktop.sh) against a local riz-service. A new user registers (the welcome credits
# declined), types a message on the SMS page, and the program is killed (SIGKILL: nothing of
# its end runs). Started again:
#   01-typed.png       the message typed on the SMS page, a moment before the kill
#   02-next-start.png  the window opened from the tray at the next start says where the
#                      message is (30950)
# and prints how many rows the client's draft and queue files hold before and after.
#   tools/screenshot-draft.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
BUILD_DIR=$(cd "${1:?build folder}" && pwd)
OUT_DIR=${2:-$PWD/screenshots-draft}
mkdir -p "$OUT_DIR"
OUT_DIR=$(cd "$OUT_DIR" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${RIZ_DRAFT_SHOTS_INNER:-}" ]; then
  RIZ_DRAFT_SHOTS_INNER=1 exec "$ROOT/tools/desktop.sh" "$0" "$BUILD_DIR" "$OUT_DIR"
fi

. "$ROOT/tools/screenshot-lib.sh"
riz_shots_workdir
riz_start_service
riz_start_client

shot() { sleep 0.7; import -window root "$OUT_DIR/$1"; }
click() { xdotool mousemove "$1" "$2" sleep 0.3 click 1; sleep 0.5; }
fill() {
  click "$1" "$2"
  xdotool key ctrl+a BackSpace
  xdotool type --delay 25 "$3"
}

riz_register_user
riz_decline_welcome
riz_window '^Parvion RIZ Avivaze *$' >/dev/null
click 615 412 # the tab "SMS"
fill 697 444 "0171 1111111"
fill 658 592 "Wir treffen uns morgen um acht am Bahnhof."
sleep 1.5 # the draft is written half a second after the last key
shot 01-typed.png
kill -9 "$CLIENT"
wait "$CLIENT" 2>/dev/null || true
sleep 0.5

echo "draft rows in the file after the kill: $(sqlite3 "$WORK"/db/sms_draft.*.cds 'SELECT count(*) FROM t')"
riz_start_client
# The program starts into the tray; its window from the tray icon (bottom right).
sleep 2
click 1011 755
riz_window '^Information$' >/dev/null
shot 02-next-start.png
xdotool key Return
sleep 1
echo "queue rows in the file: $(sqlite3 "$WORK"/db/sms_queue.*.cds 'SELECT count(*) FROM t')"
echo "draft rows in the file: $(sqlite3 "$WORK"/db/sms_draft.*.cds 'SELECT count(*) FROM t')"
ls -l "$OUT_DIR"
