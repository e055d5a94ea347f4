#!/usr/bin/env bash
# Pictures of the contact and calendar import of the real program on a small virtual desktop
# (tools/desktop.sh), logged in against a local riz-service. The user's home (HOME of the
# program) holds what a Linux desktop would: Evolution's system address book, the default
# Thunderbird profile's address book, and a vCard file exported from a phone; the stores are
# SQLite databases made here in the layout these programs write. A new user registers through
# the new-user dialog; then "Importieren..." on the "Adressen" tab is driven with the mouse and
# the keyboard, as a user would:
#   01-file-dialog.png       the file dialog with the vCard file chosen
#   02-contacts-dialog.png   the contacts dialog: what was found on the left, the contacts with a
#                            mobile number moved right with "Alle mit Handy >"
#   03-conflict-dialog.png   "Übernehmen": a name found twice (the phone's file and Evolution)
#                            asks the name clash dialog, with "Alle ersetzen" / "Alle ignorieren"
#   04-address-book.png      the "Adressen" tab with the contacts taken over
#   05-reminder-birthdays.png the "Reminder" tab: the birthdays of the contacts taken over
#   06-calendar-notice.png   "Importieren..." on the "Reminder" tab: the notice what is read
#   07-calendar-dialog.png   the calendar dialog after "Alle auswählen >>": the file's events and
#                            Evolution's, the past one and the one without a title left out
#   08-reminder-events.png   the "Reminder" tab with the events taken over
#   tools/screenshot-import.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
BUILD_DIR=$(cd "${1:?build folder}" && pwd)
OUT_DIR=${2:-$PWD/screenshots-import}
mkdir -p "$OUT_DIR"
OUT_DIR=$(cd "$OUT_DIR" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${RIZ_IMPORT_SHOTS_INNER:-}" ]; then
  RIZ_IMPORT_SHOTS_INNER=1 exec "$ROOT/tools/desktop.sh" "$0" "$BUILD_DIR" "$OUT_DIR"
fi

. "$ROOT/tools/screenshot-lib.sh"
riz_shots_workdir
riz_start_service

shot() { sleep 0.7; import -window root "$OUT_DIR/$1"; }
click() { xdotool mousemove "$1" "$2" sleep 0.3 click 1; sleep 0.5; }
dclick() { xdotool mousemove "$1" "$2" sleep 0.3 click --repeat 2 --delay 120 1; sleep 0.7; }
debug() { [ -z "${RIZ_SHOTS_DEBUG:-}" ] || shot "debug-$1.png"; }

# The user's home: Evolution's address book (one vCard per row of its summary table),
# Thunderbird's default profile with its address book (the properties of each card), and a
# vCard file of a phone (2.1 with quoted-printable umlauts); for the calendar, a calendar file and
# Evolution's calendar.
HOME_DIR="$WORK/home"
EVO="$HOME_DIR/.local/share/evolution/addressbook/system"
TB="$HOME_DIR/.thunderbird/k3x9.default-release"
mkdir -p "$EVO" "$TB"
sqlite3 "$EVO/contacts.db" <<'SQL'
CREATE TABLE folders (folder_id TEXT PRIMARY KEY, version INTEGER, multivalues TEXT,
  lc_collate TEXT, countrycode VARCHAR(2));
INSERT INTO folders VALUES ('folder_id', 12, 'email;tel', 'de_DE.UTF-8', 'DE');
CREATE TABLE folder_id (uid TEXT PRIMARY KEY, Rev TEXT, file_as TEXT, full_name TEXT,
  vcard TEXT, bdata TEXT);
INSERT INTO folder_id (uid, Rev, full_name, vcard) VALUES
 ('pas-1', 'r1', 'Eva Kraus', 'BEGIN:VCARD' || char(13,10) || 'VERSION:3.0' || char(13,10) ||
  'FN:Eva Kraus' || char(13,10) || 'EMAIL;TYPE=HOME:eva.kraus@example.de' || char(13,10) ||
  'TEL;TYPE=CELL:0172 3334444' || char(13,10) || 'BDAY:1979-08-21' || char(13,10) || 'END:VCARD'),
 ('pas-2', 'r1', 'Otto Lang', 'BEGIN:VCARD' || char(13,10) || 'VERSION:3.0' || char(13,10) ||
  'FN:Otto Lang' || char(13,10) || 'TEL;TYPE=WORK:0711 998877' || char(13,10) || 'END:VCARD'),
 ('pas-3', 'r1', 'Familie Roth', 'BEGIN:VCARD' || char(13,10) || 'VERSION:3.0' || char(13,10) ||
  'FN:Familie Roth' || char(13,10) || 'TEL;TYPE=HOME:089 123321' || char(13,10) ||
  'EMAIL:roth@example.org' || char(13,10) || 'END:VCARD');
SQL
cat >"$HOME_DIR/.thunderbird/profiles.ini" <<'INI'
[Profile0]
Name=default-release
IsRelative=1
Path=k3x9.default-release

[Install4F96D1932A9F858E]
Default=k3x9.default-release
Locked=1
INI
sqlite3 "$TB/abook.sqlite" <<'SQL'
CREATE TABLE properties (card TEXT, name TEXT, value TEXT);
CREATE TABLE lists (uid TEXT PRIMARY KEY, name TEXT, nickName TEXT, description TEXT);
CREATE TABLE list_cards (list TEXT, card TEXT, PRIMARY KEY(list, card));
INSERT INTO properties VALUES ('c1', 'FirstName', 'Paul'), ('c1', 'LastName', 'Wagner'),
 ('c1', 'PrimaryEmail', 'paul.wagner@example.com'), ('c1', 'CellularNumber', '0176 5556666'),
 ('c1', 'WorkPhone', '030 880'), ('c1', 'BirthDay', '3'), ('c1', 'BirthMonth', '11'),
 ('c2', 'DisplayName', 'Ilse Vogt'), ('c2', 'HomePhone', '0941 2020'),
 ('c2', 'BirthDay', '29'), ('c2', 'BirthMonth', '2'), ('c2', 'BirthYear', '1964');
SQL
printf '%s\r\n' 'BEGIN:VCARD' 'VERSION:2.1' \
  'N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrgen' \
  'FN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:J=FCrgen M=FCller' \
  'TEL;CELL:0171 2345678' 'TEL;HOME;VOICE:030 1234567' 'EMAIL;INTERNET:juergen@example.de' \
  'BDAY:1970-03-14' 'END:VCARD' \
  'BEGIN:VCARD' 'VERSION:2.1' 'FN:Eva Kraus' 'TEL;CELL:0172 3334444' 'TEL;WORK:06221 5000' \
  'END:VCARD' \
  'BEGIN:VCARD' 'VERSION:2.1' 'N:Schneider;Maria' 'TEL;CELL:0160 7654321' 'END:VCARD' \
  >"$HOME_DIR/Telefon-Kontakte.vcf"

# A calendar file from another program: events of the coming days with a zone and alarms, one
# weekly, one past, one without a title; Evolution's own calendar beside it.
ics_time() { TZ=Europe/Berlin date -d "$1" +%Y%m%dT%H%M00; }
{
  printf '%s\r\n' 'BEGIN:VCALENDAR' 'VERSION:2.0' 'PRODID:-//Beispiel//Kalender//DE'
  printf '%s\r\n' 'BEGIN:VEVENT' "DTSTART;TZID=Europe/Berlin:$(ics_time 'tomorrow 10:00')" \
    'SUMMARY:Zahnarzt Dr. Weber' 'BEGIN:VALARM' 'ACTION:DISPLAY' 'TRIGGER:-PT15M' 'END:VALARM' \
    'END:VEVENT'
  printf '%s\r\n' 'BEGIN:VEVENT' "DTSTART;TZID=Europe/Berlin:$(ics_time 'next wednesday 19:30')" \
    'RRULE:FREQ=WEEKLY' 'SUMMARY:Chorprobe' 'BEGIN:VALARM' 'ACTION:DISPLAY' 'TRIGGER:-PT2H' \
    'END:VALARM' 'END:VEVENT'
  printf '%s\r\n' 'BEGIN:VEVENT' "DTSTART;VALUE=DATE:$(date -d '+12 days' +%Y%m%d)" \
    'SUMMARY:Sommerfest im Verein' 'BEGIN:VALARM' 'ACTION:DISPLAY' 'TRIGGER:-P1D' 'END:VALARM' \
    'END:VEVENT'
  printf '%s\r\n' 'BEGIN:VEVENT' "DTSTART:$(ics_time 'yesterday 09:00')" 'SUMMARY:Schon vorbei' \
    'END:VEVENT'
  printf '%s\r\n' 'BEGIN:VEVENT' "DTSTART:$(ics_time '+3 days 08:00')" 'END:VEVENT'
  printf '%s\r\n' 'END:VCALENDAR'
} >"$HOME_DIR/Termine.ics"
mkdir -p "$HOME_DIR/.local/share/evolution/calendar/system"
printf '%s\r\n' 'BEGIN:VCALENDAR' 'VERSION:2.0' 'BEGIN:VEVENT' \
  "DTSTART:$(date -u -d '+5 days 16:00' +%Y%m%dT%H%M00Z)" 'SUMMARY:Elternabend' 'BEGIN:VALARM' \
  'ACTION:DISPLAY' 'TRIGGER;RELATED=START:-PT30M' 'END:VALARM' 'END:VEVENT' 'END:VCALENDAR' \
  >"$HOME_DIR/.local/share/evolution/calendar/system/calendar.ics"

riz_start_client HOME="$HOME_DIR" XDG_DATA_HOME= TZ=Europe/Berlin LANG=de_DE.UTF-8 LC_ALL= \
  LC_NUMERIC=
riz_register_user
# The welcome credits offered after a registration: not now.
riz_window '^Willkommen beim' >/dev/null
xdotool key Escape
sleep 1
# The question whether to leave it ("Ja" is the default button).
xdotool key Return
sleep 1
riz_window '^Parvion RIZ Avivaze *$' >/dev/null
debug main
# The main window stands at the bottom right of the 1024 x 768 screen; "Adressen" is the
# fourth tab.
click 783 412
sleep 0.5
debug page
click 973 439 # "Importieren..."
riz_window 'vCard-Dateien' >/dev/null
sleep 0.5
# The dialog opens in the home folder; the file name field has the focus.
xdotool type --delay 20 "Telefon-Kontakte.vcf"
shot 01-file-dialog.png
click 440 694 # "File name:", which closes the name's completion list
click 971 694 # "Open"
sleep 1.5
CONTACTS=$(riz_window '^Kontakte .*bernehmen$')
sleep 0.5
debug contacts
# The dialog stands in the middle of the screen.
click 511 388 # "Alle mit Handy >"
dclick 230 284 # "Ilse Vogt", left without a mobile number, moved by a double click
shot 02-contacts-dialog.png
click 705 568 # "Übernehmen"
riz_window 'Neuer Kontakt$' >/dev/null
sleep 0.5
shot 03-conflict-dialog.png
# The second "Eva Kraus" (Evolution's, with e-mail and birthday) replaces the phone's.
click 355 421 # "Bestehenden Kontakt ersetzen"
sleep 1.5
shot 04-address-book.png

# The calendar: "Importieren..." on the "Reminder" tab, the notice, a calendar file chosen.
click 704 412 # the tab "Reminder"
sleep 1
shot 05-reminder-birthdays.png
# A point of the reminder page, in the page's own pixels (its top left is at 475,424).
pclick() { xdotool mousemove $((475 + $1)) $((424 + $2)) sleep 0.2 click 1; sleep 0.4; }
pclick 488 222 # "Importieren..."
riz_window '^Information$' >/dev/null
sleep 0.5
shot 06-calendar-notice.png
xdotool key Return
riz_window 'iCalendar-Dateien' >/dev/null
sleep 0.5
xdotool type --delay 20 "Termine.ics"
click 440 694 # "File name:"
click 971 694 # "Open"
sleep 1.5
riz_window '^Kalender .*bernehmen$' >/dev/null
sleep 0.5
click 511 367 # "Alle auswählen >>"
shot 07-calendar-dialog.png
click 705 568 # "Übernehmen"
sleep 1.5
shot 08-reminder-events.png
ls -l "$OUT_DIR"
