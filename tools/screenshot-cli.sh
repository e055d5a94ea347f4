#!/usr/bin/env bash
# Pictures of the command line in the real program, logged in against a local riz-service on a
# small virtual desktop (tools/desktop.sh). A new user registers through the new-user dialog
# (the welcome credits declined, "Passwort merken" as the dialog sets it) and is confirmed and
# given credits on the service; the program runs on while the commands are given:
#   01-send-through-program.png  a terminal's view: "riz-avivaze send" to a number while the
#                                program runs, its receivers and message, the exit status, and
#                                the same with --json ("viaProgram": true)
#   02-organizer-row.png         the running program's organizer, opened afterwards without a
#                                restart: the two messages in "Gesendete SMS", the first
#                                one's text below
#   03-refusals.png              an entry that is neither a contact nor a number, and a
#                                stopped service, with their exit statuses (the second one
#                                alone, after the program ended)
#   tools/screenshot-cli.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
BUILD_DIR=$(cd "${1:?build folder}" && pwd)
OUT_DIR=${2:-$PWD/screenshots-cli}
mkdir -p "$OUT_DIR"
OUT_DIR=$(cd "$OUT_DIR" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${RIZ_CLI_SHOTS_INNER:-}" ]; then
  RIZ_CLI_SHOTS_INNER=1 exec "$ROOT/tools/desktop.sh" "$0" "$BUILD_DIR" "$OUT_DIR"
fi

. "$ROOT/tools/screenshot-lib.sh"
riz_shots_workdir
riz_start_service

riz_start_client

shot() { sleep 0.7; import -window root "$OUT_DIR/$1"; }
click() { xdotool mousemove "$1" "$2" sleep 0.3 click "${3:-1}"; sleep 0.6; }
debug() { [ -z "${RIZ_SHOTS_DEBUG:-}" ] || shot "debug-$1.png"; }
# Runs the command as a terminal would show it: the prompt line, its output, its exit status.
TRANSCRIPT="$WORK/transcript.txt"
term() {
  local shown=$1
  shift
  printf '$ %s\n' "$shown" >>"$TRANSCRIPT"
  local rc=0
  "$@" >>"$TRANSCRIPT" 2>&1 || rc=$?
  printf '$ echo $?\n%s\n\n' "$rc" >>"$TRANSCRIPT"
}
picture() {
  convert -background white -fill black -font DejaVu-Sans-Mono -pointsize 13 -border 12 \
    -bordercolor white label:"$(cat "$TRANSCRIPT")" "$OUT_DIR/$1"
  : >"$TRANSCRIPT"
}

riz_register_user
riz_decline_welcome
riz_window '^Parvion RIZ Avivaze *$' >/dev/null
sqlite3 "$WORK/service.sqlite" \
  "UPDATE customers SET credits = 500, confirmed = 1 WHERE email = 'lena.schmidt@example.de'"
RIZ="$BUILD_DIR/shell/riz-avivaze"

: >"$TRANSCRIPT"
term 'riz-avivaze send -t "0171 2345678" "Komme zehn Minuten später."' \
  "$RIZ" send -t "0171 2345678" "Komme zehn Minuten später."
term 'echo "Probe heute 19 Uhr" | riz-avivaze send --json -t "0160 9876543"' \
  sh -c 'echo "Probe heute 19 Uhr" | "$0" send --json -t "0160 9876543"' "$RIZ"
picture 01-send-through-program.png

# The organizer from the SMS tab ("Organizer" at the bottom right of the page).
click 615 412
debug sms
click 886 687
riz_window 'Organizer$' >/dev/null
sleep 1
eval "$(xdotool getwindowgeometry --shell "$(riz_window 'Organizer$')")"
# "Gesendete SMS" in the folder tree.
click $((X + 60)) $((Y + 130))
# The first message, whose text the pane below shows.
click $((X + 290)) $((Y + 75))
shot 02-organizer-row.png
xdotool key Escape
sleep 0.5

term 'riz-avivaze send -t "Hans;0171 2345678" "Hallo"' "$RIZ" send -t "Hans;0171 2345678" "Hallo"
kill "$CLIENT"
wait "$CLIENT" 2>/dev/null || true
kill "${PIDS[0]}"
wait "${PIDS[0]}" 2>/dev/null || true
term 'riz-avivaze send -t "0171 2345678" "Hallo"     # riz-service stopped, program ended' \
  "$RIZ" send -t "0171 2345678" "Hallo"
picture 03-refusals.png
ls -l "$OUT_DIR"
