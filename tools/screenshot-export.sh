#!/usr/bin/env bash
# Pictures of the address book's export and import and of the organizer's export in the real
# program, logged in against a local riz-service on a small virtual desktop (tools/desktop.sh).
# A new user registers; the program ends, riz-fill-addressbook gives the profile 40 contacts
# in 4 lists, and the program starts again. Then, with the mouse and the keyboard:
#   01-list-menu.png        the address list's menu with the export and import items
#   02-save-dialog.png      "Adressbuch exportieren (CSV)...": the file dialog
#   03-exported.png         the message after the export
#   04-csv-file.png         the first lines of the written file
#   05-name-clash.png       "Adressen importieren (CSV)..." of a spreadsheet's CSV: the name
#                           clash dialog for a contact the book has
#   06-import-summary.png   the summary with the remarks on the file's lines
#   07-organizer-menu.png   the organizer's folder menu with its two export items
#   tools/screenshot-export.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
BUILD_DIR=$(cd "${1:?build folder}" && pwd)
OUT_DIR=${2:-$PWD/screenshots-export}
mkdir -p "$OUT_DIR"
OUT_DIR=$(cd "$OUT_DIR" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${RIZ_EXPORT_SHOTS_INNER:-}" ]; then
  RIZ_EXPORT_SHOTS_INNER=1 exec "$ROOT/tools/desktop.sh" "$0" "$BUILD_DIR" "$OUT_DIR"
fi

. "$ROOT/tools/screenshot-lib.sh"
riz_shots_workdir
riz_start_service

riz_client_env
export HOME="$WORK/home"
mkdir -p "$HOME"

shot() { sleep 0.7; import -window root "$OUT_DIR/$1"; }
click() { xdotool mousemove "$1" "$2" sleep 0.3 click "${3:-1}"; sleep 0.5; }
debug() { [ -z "${RIZ_SHOTS_DEBUG:-}" ] || shot "debug-$1.png"; }

"$BUILD_DIR/shell/riz-avivaze" >"$WORK/client.out" 2>&1 &
CLIENT=$!
PIDS+=($CLIENT)
riz_register_user
riz_window '^Willkommen beim' >/dev/null
xdotool key Escape
riz_window '^Bestätigung$' >/dev/null
xdotool key j # "Ja": a question's default is the answer that loses nothing
sleep 1
riz_window '^Parvion RIZ Avivaze *$' >/dev/null
kill "$CLIENT"
wait "$CLIENT" 2>/dev/null || true

"$BUILD_DIR/tools/riz-fill-addressbook" "$WORK" 40 4
# Just backed up: no backup reminder in the way.
sed -i "s/^dtLastAddrBookChange=.*/dtLastAddrBookChange=01.01.2000/" "$WORK/RIZAvivaze.ini"
"$BUILD_DIR/shell/riz-avivaze" popup >"$WORK/client2.out" 2>&1 &
PIDS+=($!)
riz_window '^Parvion RIZ Avivaze *$' >/dev/null
sleep 1
# The "Adressen" tab, then the list's menu on its third row.
click 783 412
debug page
if xdotool search --onlyvisible --name '^Adressbuch sichern' >/dev/null 2>&1; then
  xdotool key Escape
  sleep 0.5
fi
ROW_X=560 ROW_Y=536
click "$ROW_X" "$ROW_Y"
click "$ROW_X" "$ROW_Y" 3
shot 01-list-menu.png

# "Adressbuch exportieren (CSV)...", the seventh item.
xdotool key Down Down Down Down Down Down Down Return
riz_window 'Adressbuch exportieren' >/dev/null
sleep 0.5
shot 02-save-dialog.png
xdotool key Return
riz_window '^Information$' >/dev/null
shot 03-exported.png
xdotool key Return
sleep 0.5

head -n 8 "$HOME/Adressbuch.csv" | sed 's/^\xEF\xBB\xBF//' >"$WORK/head.txt"
convert -background white -fill black -font DejaVu-Sans-Mono -pointsize 13 -border 12 \
  -bordercolor white label:"\$ head -n 8 ~/Adressbuch.csv
$(cat "$WORK/head.txt")" "$OUT_DIR/04-csv-file.png"

# A spreadsheet's CSV: commas, quotes, a BOM, CRLF, a contact the book has (the first row of
# the export), a row without a name and a birthday that does not exist.
FIRST=$(sed -n 2p "$HOME/Adressbuch.csv" | cut -d';' -f1)
{
  cat "$ROOT/tests/data/sms/contacts-spreadsheet.csv"
  printf '"%s","","","0160 9999999","","","","",""\r\n' "$FIRST"
} >"$HOME/Tabelle.csv"
click "$ROW_X" "$ROW_Y" 3
debug import-menu
xdotool key Down Down Down Down Down Down Down Down Return
riz_window 'Adressen importieren' >/dev/null
sleep 0.5
xdotool type --delay 40 "Tabelle.csv"
xdotool key Return
riz_window 'Neuer Kontakt$' >/dev/null
shot 05-name-clash.png
# "Bestehenden Kontakt ersetzen", below "Den neuen Kontakt umbenennen" (the dialog stands in
# the middle of the screen).
click 355 421
riz_window '^Information$' >/dev/null
shot 06-import-summary.png
xdotool key Return
sleep 0.5

# The organizer from the SMS tab, and its folder menu on "Gesendete SMS".
click 615 412
debug sms
# "Organizer" at the bottom right of the SMS tab.
click 886 687
riz_window 'Organizer$' >/dev/null
sleep 1
debug organizer
eval "$(xdotool getwindowgeometry --shell "$(riz_window 'Organizer$')")"
click $((X + 60)) $((Y + 130)) 3
shot 07-organizer-menu.png
xdotool key Escape
ls -l "$OUT_DIR"
