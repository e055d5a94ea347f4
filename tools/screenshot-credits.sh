#!/usr/bin/env bash
# Pictures of the credits page and its dialogs in the real program, logged in against a local
# riz-service on a small virtual desktop (tools/desktop.sh). A new user registers through the
# new-user dialog, redeems the welcome credits (the code read from the service's simulated
# phone, as the user would read it from the SMS), then uses the "Credits" tab, typed and
# clicked with xdotool:
#   01-welcome.png           the welcome dialog after the registration
#   02-welcome-number.png    its number page, filled in
#   03-welcome-code.png      its code page with the code from the SMS
#   04-credits-page.png      the credits page: 10 credits, low, all five ways to pay
#   05-credits-bought.png    after 50 free credits
#   06-statement.png         the statement with the welcome and the free credits
#   07-transfer-amount.png   the transfer's amount page with its figures
#   08-transfer-form.png     the transfer form filled in for the customer
#   09-card-amount.png       the card's amount page: no transfer bonus, a minimum of 5 euro
#   tools/screenshot-credits.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
BUILD_DIR=$(cd "${1:?build folder}" && pwd)
OUT_DIR=${2:-$PWD/screenshots-credits}
mkdir -p "$OUT_DIR"
OUT_DIR=$(cd "$OUT_DIR" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${RIZ_CREDITS_SHOTS_INNER:-}" ]; then
  RIZ_CREDITS_SHOTS_INNER=1 exec "$ROOT/tools/desktop.sh" "$0" "$BUILD_DIR" "$OUT_DIR"
fi

. "$ROOT/tools/screenshot-lib.sh"
riz_shots_workdir
riz_start_service

# A German user's program: the decimal comma (Qt reads the language from LANG).
riz_start_client LANG=de_DE.UTF-8 LC_ALL= LC_NUMERIC=

shot() { sleep 0.7; import -window root "$OUT_DIR/$1"; }
keys() { for k in "$@"; do xdotool key "$k"; sleep 0.15; done; }
type_text() { xdotool type --delay 20 "$1"; }
# A value of the service's database: the first column of the newest row a query finds.
service_value() {
  python3 - "$WORK/service.sqlite" "$@" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
row = db.execute(sys.argv[2], sys.argv[3:]).fetchone()
print(row[0] if row else "")
PY
}

riz_register_user
# A first registration leads to the welcome dialog.
riz_window '^Willkommen beim' >/dev/null
shot 01-welcome.png
keys Return # "Weiter >"
sleep 0.5
type_text "0172"; keys Tab; type_text "5555555"
shot 02-welcome-number.png
keys Return
# The new account is not confirmed yet: the registration code from the mail first.
riz_window "tigungscode eingeben$" >/dev/null
type_text "$(service_value "SELECT code FROM outbox WHERE recipient = ? AND kind = 'registration' ORDER BY id DESC" lena.schmidt@example.de)"
keys Return
sleep 2 # the code goes to the phone
CODE=$(service_value "SELECT text FROM phone_inbox WHERE number = ? ORDER BY id DESC" +491725555555 | grep -oE '[0-9]{6}$' || true)
[ -n "$CODE" ] || { echo "no welcome code on the phone" >&2; exit 1; }
type_text "$CODE"
shot 03-welcome-code.png
keys Return
riz_window '^Information$' >/dev/null
keys Return

# The main window stands at the bottom right; its "Credits" tab is the fifth.
sleep 2
riz_window '^Parvion RIZ Avivaze *$' >/dev/null
keys ctrl+Tab ctrl+Tab ctrl+Tab ctrl+Tab
sleep 1
shot 04-credits-page.png
# A point of the credits page, in the page's own pixels (its top left is at 475,424 on this
# desktop's screen of 1024 x 768).
click() { xdotool mousemove $((475 + $1)) $((424 + $2)) sleep 0.2 click 1; sleep 0.3; }

# 50 free credits: the free choice is checked, "Weiter..." below the choices.
click 69 214
riz_window '^Information$' >/dev/null
keys Return
shot 05-credits-bought.png

click 486 22 # "Kontoauszug"
riz_window '^Kontoauszug$' >/dev/null
shot 06-statement.png
keys Escape
sleep 0.5

# After the purchase the free choice is gone: "Überweisung" is the third, "Weiter..." at 190.
click 40 158
click 69 202
riz_window 'Betrag aus!$' >/dev/null
shot 07-transfer-amount.png
keys Return # "Weiter..."
shot 08-transfer-form.png
keys Escape
sleep 0.5

click 40 176 # "Kreditkarte"
click 69 202
riz_window 'Betrag aus!$' >/dev/null
shot 09-card-amount.png
keys Escape
sleep 0.5
ls -l "$OUT_DIR"
