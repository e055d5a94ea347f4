#!/usr/bin/env bash
# Pictures of the reminder page of the real program, logged in against a local riz-service on a
# small virtual desktop (tools/desktop.sh). A new user registers through the new-user dialog;
# the service is given three contacts with birthdays for that customer (as another installation
# would have backed them up), which "Ihr Konto..." / "Kontodaten aktualisieren" brings in; then
# four events are typed into the event dialog with xdotool, as a user would, and the list is
# uploaded with "Daten speichern":
#   01-event-dialog.png      the event dialog with an event typed in
#   02-reminder-page.png     the page with the birthdays unfolded and four events
#   03-saved.png             "Daten speichern": the service took the list
#   04-birthdays-folded.png  "Geburtstage aus dem Adressbuch" unchecked: the list folded in
#   tools/screenshot-reminders.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
BUILD_DIR=$(cd "${1:?build folder}" && pwd)
OUT_DIR=${2:-$PWD/screenshots-reminders}
mkdir -p "$OUT_DIR"
OUT_DIR=$(cd "$OUT_DIR" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${RIZ_REMINDER_SHOTS_INNER:-}" ]; then
  RIZ_REMINDER_SHOTS_INNER=1 exec "$ROOT/tools/desktop.sh" "$0" "$BUILD_DIR" "$OUT_DIR"
fi

. "$ROOT/tools/screenshot-lib.sh"
riz_shots_workdir
riz_start_service

riz_start_client LANG=de_DE.UTF-8 LC_ALL= LC_NUMERIC=

shot() { sleep 0.7; import -window root "$OUT_DIR/$1"; }
debug() { [ -z "${RIZ_SHOTS_DEBUG:-}" ] || shot "debug-$1.png"; }
click() { xdotool mousemove "$1" "$2" sleep 0.3 click 1; sleep 0.5; }
keys() { for k in "$@"; do xdotool key "$k"; sleep 0.15; done; }
type_text() { xdotool type --delay 20 "$1"; }
service_value() { sqlite3 "$WORK/service.sqlite" "$1"; }

riz_register_user
# The welcome dialog of a first registration gives the profile its mobile number (and confirms
# the account on the way), so that SMS reminders are allowed.
riz_window '^Willkommen beim' >/dev/null
keys Return # "Weiter >"
sleep 0.5
type_text "0172"; keys Tab; type_text "5555555"
keys Return
riz_window "tigungscode eingeben$" >/dev/null
type_text "$(service_value "SELECT code FROM outbox WHERE recipient = 'lena.schmidt@example.de' AND kind = 'registration' ORDER BY id DESC LIMIT 1")"
keys Return
sleep 2 # the code goes to the phone
CODE=$(service_value "SELECT text FROM phone_inbox WHERE number = '+491725555555' ORDER BY id DESC LIMIT 1" | grep -oE '[0-9]{6}$' || true)
[ -n "$CODE" ] || { echo "no welcome code on the phone" >&2; exit 1; }
type_text "$CODE"
keys Return
riz_window '^Information$' >/dev/null
keys Return
sleep 2
MAIN=$(riz_window '^Parvion RIZ Avivaze *$')
debug main

# Contacts with birthdays in the customer's backup on the service: tomorrow, in a month and
# last week, so that the list shows its order.
CUSTOMER=$(service_value "SELECT id FROM customers WHERE email = 'lena.schmidt@example.de'")
birthday() { date -d "$1" +"$2-%m-%d 00:00:00"; }
sqlite3 "$WORK/service.sqlite" <<SQL
INSERT INTO address_book(customer_id, pos, name, email_address, home_phone, office_phone,
  cell_phone, birthday, distribution_list) VALUES
  ($CUSTOMER, 0, 'Anna Berger', '', '', '', '+491701234567', '$(birthday "+1 day" 1985)', ''),
  ($CUSTOMER, 1, 'Jonas Weber', '', '', '', '', '$(birthday "+30 days" 9999)', ''),
  ($CUSTOMER, 2, 'Oma Hilde', '', '', '', '', '$(birthday "-7 days" 1941)', '');
SQL

# "Ihr Konto..." from the tray menu of the "Menü" label, then "Kontodaten aktualisieren".
eval "$(xdotool getwindowgeometry --shell "$MAIN")"
xdotool mousemove $((X + 22)) 757 sleep 0.3 mousedown 1 sleep 0.2 mouseup 1
sleep 1
keys Down Down Down Down Down Down Return
ACCOUNT=$(riz_window 'Ihr Konto$')
debug account
click 275 451 # "Kontodaten aktualisieren"
sleep 3
click 782 482 # "Schließen"
sleep 1
click 704 412 # the tab "Reminder"
sleep 1
debug reminder
# A point of the reminder page, in the page's own pixels (its top left is at 475,424 on this
# desktop's screen of 1024 x 768).
pclick() { xdotool mousemove $((475 + $1)) $((424 + $2)) sleep 0.2 click 1; sleep 0.4; }
# A new event through the dialog: date, time, remind-before, the lines of its text.
new_event() {
  local date=$1 time=$2 before=$3 shot_name=$4
  shift 4
  pclick 488 132 # "Neu"
  riz_window 'Neues Event$' >/dev/null
  type_text "$date"; keys Tab
  type_text "$time"; keys Tab ctrl+a
  type_text "$before"; keys Tab
  local first=1
  for line in "$@"; do
    [ $first -eq 1 ] || keys Return
    type_text "$line"
    first=0
  done
  [ -z "$shot_name" ] || shot "$shot_name"
  keys Tab Return # "OK"
  sleep 0.7
}
new_event "$(date -d '+3 days' +%d%m%Y)" 1930 "2 Stunden" 01-event-dialog.png \
  "Theater mit Anna" "(Karten liegen im Flur)"
new_event "$(date -d '+1 day' +%d%m%Y)" 0815 "30 Minuten" "" "Zahnarzt Dr. Weber"
new_event "$(date -d '+1 day' +%d%m%Y)" 1800 "90 Minuten" "" "Paket bei der Post abholen"
new_event "$(date -d '+10 days' +%d%m%Y)" 1000 "1 Woche" "" "Steuererklärung abgeben"
shot 02-reminder-page.png

pclick 488 258 # "Daten speichern"
riz_window '^Information$' >/dev/null
shot 03-saved.png
keys Return
sleep 0.5

pclick 13 15 # "Geburtstage aus dem Adressbuch"
sleep 1.5
shot 04-birthdays-folded.png
echo "events on the service: $(service_value "SELECT count(*) FROM reminders WHERE customer_id = $CUSTOMER")"
ls -l "$OUT_DIR"
