#!/usr/bin/env bash
# Pictures of the organizer in the real program, logged in against a local riz-service on a
# small virtual desktop (tools/desktop.sh). A new user registers through the new-user dialog;
# the service is given that customer's sent messages in nested folders, a few reminders and an
# address book backup (as another computer would have saved them). Then "Organizer" on the SMS
# page, "Aktualisieren" loads the history with its folders, and everything after is done with
# the mouse, as a user would:
#   01-nested-folders.png   the tree with nested folders, a folder's messages, one selected
#   02-drag-message.png     a message dragged over another folder, which lights up
#   03-after-drag.png       dropped: the message is in the other folder
#   04-tree-menu.png        the tree's popup menu on a folder
#   05-new-folder.png       "Neuer Ordner": the name dialog with its proposal
#   06-folder-moved.png     the new folder dragged below another one
#   07-auto-folders.png     "Auto Ordner": one folder per contact (the address book loaded
#                           from the service), names instead of numbers
#   tools/screenshot-organizer.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
BUILD_DIR=$(cd "${1:?build folder}" && pwd)
OUT_DIR=${2:-$PWD/screenshots-organizer}
mkdir -p "$OUT_DIR"
OUT_DIR=$(cd "$OUT_DIR" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${RIZ_ORGANIZER_SHOTS_INNER:-}" ]; then
  RIZ_ORGANIZER_SHOTS_INNER=1 exec "$ROOT/tools/desktop.sh" "$0" "$BUILD_DIR" "$OUT_DIR"
fi

. "$ROOT/tools/screenshot-lib.sh"
riz_shots_workdir
riz_start_service

riz_start_client

shot() { sleep 0.7; import -window root "$OUT_DIR/$1"; }
click() { xdotool mousemove "$1" "$2" sleep 0.3 click "${3:-1}"; sleep 0.6; }
debug() { [ -z "${RIZ_SHOTS_DEBUG:-}" ] || shot "debug-$1.png"; }
# Presses at the first point, moves in steps to the second and, unless told to hold, lets go.
drag() {
  xdotool mousemove "$1" "$2" sleep 0.3 mousedown 1
  for step in 1 2 3 4 5 6; do
    xdotool mousemove $(($1 + ($3 - $1) * step / 6)) $(($2 + ($4 - $2) * step / 6)) sleep 0.1
  done
  [ "${5:-}" = hold ] || { xdotool mouseup 1; sleep 0.8; }
}

riz_register_user
# The welcome credits offered to a new profile: not now.
riz_window '^Willkommen beim' >/dev/null
sleep 0.5
xdotool key Escape
riz_window '^Bestätigung$' >/dev/null
xdotool key alt+j
sleep 1
riz_window '^Parvion RIZ Avivaze *$' >/dev/null

# What the service holds for this customer: messages sent earlier with their folders (saved
# from another computer), two event reminders, and the address book backup.
DB="$WORK/service.sqlite"
ID=$(sqlite3 "$DB" "SELECT id FROM customers WHERE email = 'lena.schmidt@example.de'")
sqlite3 "$DB" <<SQL
INSERT INTO messages(customer_id, text, sender, receiver, sms_type, tree, sent_date, send_at,
                     delivered) VALUES
 ($ID, 'Das Angebot ist unterwegs, viele Gruesse', 'Lena', '+491711234567', 'sms',
  'Gesendete SMS;Kunden;Berlin;', 46001.40, 46001.40, 1),
 ($ID, 'Termin am Donnerstag um 10 Uhr passt', 'Lena', '+491729876543', 'sms',
  'Gesendete SMS;Kunden;Berlin;', 46002.62, 46002.62, 1),
 ($ID, 'Die Rechnung geht heute raus', 'Lena', '+491601112223', 'sms',
  'Gesendete SMS;Kunden;Berlin;', 46003.35, 46003.35, 1),
 ($ID, 'Lieferung kommt Montag', 'Lena', '+491757654321', 'sms',
  'Gesendete SMS;Kunden;Hamburg;', 46004.45, 46004.45, 1),
 ($ID, 'Bin gleich da!', 'Lena', '+491711234567', 'sms',
  'Gesendete SMS;Familie;', 46005.80, 46005.80, 1),
 ($ID, 'Fotos vom Strand kommen spaeter', 'Lena', '+491729876543', 'sms',
  'Gesendete SMS;Familie;Urlaub 2026;', 46006.70, 46006.70, 1),
 ($ID, 'Kurze Frage zum Vertrag', 'Lena', '+491601112223', 'sms', '', 46007.50, 46007.50, 1),
 ($ID, 'Erinnerung: Zahnarzt morgen 9 Uhr', '0800 7492849', '+491725555555', 'event', '',
  46008.30, 46008.30, 1),
 ($ID, 'Erinnerung: Team-Essen Freitag', '0800 7492849', '+491725555555', 'event', '',
  46009.30, 46009.30, 1);
INSERT INTO address_book(customer_id, pos, name, email_address, home_phone, office_phone,
                         cell_phone, birthday, distribution_list) VALUES
 ($ID, 0, 'Mama', '', '', '', '0171 1234567', '', ''),
 ($ID, 1, 'Peter Kurz', 'peter@example.de', '', '', '0172 9876543', '', ''),
 ($ID, 2, 'Tom Weber', '', '', '', '+49 160 1112223', '', '');
SQL

# The main window stands at the bottom right of the 1024 x 768 screen; the tab "SMS", then
# "Organizer".
click 615 412
debug sms
click 886 687
riz_window 'Organizer$' >/dev/null
debug organizer
# "Aktualisieren": the question, the history from the service, the notice.
click 429 244
riz_window '^Bestätigung$' >/dev/null
xdotool key alt+j
riz_window '^Information$' >/dev/null
xdotool key Return
sleep 0.8
# The tree's rows are 18 pixels high from 272; the arrows open "Gesendete SMS", "Familie" and
# "Kunden"; then the folder "Berlin" and its second message.
click 253 344
click 273 362
click 273 398
click 335 416
click 620 307
shot 01-nested-folders.png
# The selected message dragged onto "Hamburg": held over it for a picture, then let go.
drag 620 307 352 434 hold
shot 02-drag-message.png
xdotool mouseup 1
sleep 1
click 354 434
click 620 307
shot 03-after-drag.png
# The tree's menu on "Kunden", then "Neuer Ordner".
click 329 398 3
shot 04-tree-menu.png
click 398 408
riz_window '^Parvion RIZ Avivaze$' >/dev/null
shot 05-new-folder.png
xdotool type --delay 30 "Stammkunden"
xdotool key Return
sleep 0.8
# "Hamburg" with its messages dragged onto "Familie".
drag 354 434 328 362
shot 06-folder-moved.png
# "Auto Ordner" from the menu on "Gesendete SMS": the address book comes from the service,
# then the question.
click 332 344 3
click 397 376
riz_window '^Bestätigung$' >/dev/null
xdotool key alt+j
sleep 1.5
debug auto
click 336 380
click 620 289
shot 07-auto-folders.png
xdotool key Escape
sleep 0.5
ls -l "$OUT_DIR"
