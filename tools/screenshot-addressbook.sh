#!/usr/bin/env bash
# Pictures of the address book page and the receiver dialogs of the real program, logged in
# against a local riz-service on a small virtual desktop (tools/desktop.sh). A new user
# registers through the new-user dialog; the program ends, riz-fill-addressbook gives the
# profile 5,000 contacts in 200 lists, and the program starts again, logging in by itself.
# Then the pages and dialogs are driven with the mouse and the keyboard, as a user would:
#   00-reminder.png          the backup reminder when the tab is first shown (the last change
#                            is set five days back)
#   01-page.png              the "Adressen" tab with 5,000 contacts
#   02-scrolled.png          the list scrolled down by the scroll bar
#   03-search-part.png       "Namensbestandteil" with "mei": matching contacts and their lists
#   04-search-initial.png    "Anfangsbuchstaben" with "Ol": the first match selected, on top
#   05-contact-dialog.png    a contact opened by a double click
#   06-edit-group.png        the list "Chor" opened with "Ändern"
#   07-sms-to-contact.png    "SMS Senden" on two rows: the SMS tab with the receiver field
#   08-to-dialog.png         " An...   " with "hans" typed into its search field
#   tools/screenshot-addressbook.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
BUILD_DIR=$(cd "${1:?build folder}" && pwd)
OUT_DIR=${2:-$PWD/screenshots-addressbook}
mkdir -p "$OUT_DIR"
OUT_DIR=$(cd "$OUT_DIR" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${RIZ_ADDRESS_SHOTS_INNER:-}" ]; then
  RIZ_ADDRESS_SHOTS_INNER=1 exec "$ROOT/tools/desktop.sh" "$0" "$BUILD_DIR" "$OUT_DIR"
fi

. "$ROOT/tools/screenshot-lib.sh"
riz_shots_workdir
riz_start_service

riz_client_env

shot() { sleep 0.7; import -window root "$OUT_DIR/$1"; }
click() { xdotool mousemove "$1" "$2" sleep 0.3 click 1; sleep 0.5; }
dclick() { xdotool mousemove "$1" "$2" sleep 0.3 click --repeat 2 --delay 120 1; sleep 0.7; }
debug() { [ -z "${RIZ_SHOTS_DEBUG:-}" ] || shot "debug-$1.png"; }

"$BUILD_DIR/shell/riz-avivaze" >"$WORK/client.out" 2>&1 &
CLIENT=$!
PIDS+=($CLIENT)
riz_register_user
# The welcome credits offered after a registration: not now.
riz_window '^Willkommen beim' >/dev/null
xdotool key Escape
riz_window '^Bestätigung$' >/dev/null
xdotool key j # "Ja": a question's default is the answer that loses nothing
sleep 1
riz_window '^Parvion RIZ Avivaze *$' >/dev/null
kill "$CLIENT"
wait "$CLIENT" 2>/dev/null || true

"$BUILD_DIR/tools/riz-fill-addressbook" "$WORK" 5000 200
# The last change five days ago and never backed up: the reminder is due.
sed -i "s/^dtLastAddrBookChange=.*/dtLastAddrBookChange=$(date -d '5 days ago' +%d.%m.%Y) 10:00:00/" \
  "$WORK/RIZAvivaze.ini"
# The second start logs the remembered profile in and stays in the tray.
"$BUILD_DIR/shell/riz-avivaze" popup >"$WORK/client2.out" 2>&1 &
PIDS+=($!)
riz_window '^Parvion RIZ Avivaze *$' >/dev/null
sleep 1
debug main
# The main window stands at the bottom right of the 1024 x 768 screen, above the tray; its
# tabs are 88 pixels wide from 475: "Adressen" is the fourth.
click 783 412
riz_window '^Adressbuch sichern' >/dev/null
shot 00-reminder.png
xdotool key Escape
sleep 0.5
shot 01-page.png

# Places on the page: the search area, the list's scroll bar and first rows, the buttons.
NAME_X=571 PART_X=712 SEARCH_X=928 SEARCH_Y=466
SCROLL_X=894 SCROLL_Y=690 FIRST_ROW_X=530 FIRST_ROW_Y=508 SECOND_ROW_X=530 SECOND_ROW_Y=522
CHANGE_X=961 CHANGE_Y=548 SEND_X=961 SEND_Y=602 TO_X=523 TO_Y=445

# Down the list by clicks into its scroll bar below the handle, a page each.
for _ in $(seq 40); do xdotool mousemove "$SCROLL_X" "$SCROLL_Y" click 1; done
sleep 0.5
shot 02-scrolled.png

click "$PART_X" "$SEARCH_Y"
click "$SEARCH_X" "$SEARCH_Y"
xdotool type --delay 80 "mei"
shot 03-search-part.png

click "$NAME_X" "$SEARCH_Y"
click "$SEARCH_X" "$SEARCH_Y"
xdotool key ctrl+a BackSpace
xdotool type --delay 80 "Ol"
shot 04-search-initial.png

# The selected row is at the top of the list: a double click opens it.
dclick "$FIRST_ROW_X" "$FIRST_ROW_Y"
riz_window 'Kontakt bearbeiten$' >/dev/null
shot 05-contact-dialog.png
xdotool key Escape
sleep 0.5

click "$SEARCH_X" "$SEARCH_Y"
xdotool key ctrl+a BackSpace
xdotool type --delay 80 "Chor"
click "$CHANGE_X" "$CHANGE_Y"
riz_window 'Verteilerliste bearbeiten$' >/dev/null
shot 06-edit-group.png
xdotool key Escape
sleep 0.5

# Two rows: "Chor" (selected) and, with Ctrl, the row below it.
riz_window '^Parvion RIZ Avivaze *$' >/dev/null
click "$SEARCH_X" "$SEARCH_Y"
xdotool key ctrl+a BackSpace
xdotool type --delay 80 "Anna M"
xdotool mousemove "$SECOND_ROW_X" "$SECOND_ROW_Y" sleep 0.3 keydown ctrl click 1 keyup ctrl
sleep 0.5
click "$SEND_X" "$SEND_Y"
shot 07-sms-to-contact.png

# " An...   " with a search.
click "$TO_X" "$TO_Y"
riz_window 'Empfänger auswählen$' >/dev/null
xdotool type --delay 80 "hans"
shot 08-to-dialog.png
xdotool key Escape
sleep 0.5
ls -l "$OUT_DIR"
