#!/usr/bin/env bash
# Pictures of the your-account dialogs of the real program, logged in against a local
# riz-service on a small virtual desktop (tools/desktop.sh). A new user registers through the
# new-user dialog; then the tray menu opens "Ihr Konto...", and an address and a credit card
# are added through the dialogs, typed with xdotool as a user would:
#   01-your-account.png      the your-account window
#   02-address-dialog.png    a new address typed in, with its name proposal
#   03-quarter-choice.png    the quarter choice for a postal code with several quarters
#   04-address-list.png      the address list afterwards
#   05-payment-dialog.png    a new credit card typed in, with its name proposal
#   06-payment-list.png      the payment list afterwards
#   tools/screenshot-account.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
BUILD_DIR=$(cd "${1:?build folder}" && pwd)
OUT_DIR=${2:-$PWD/screenshots-account}
mkdir -p "$OUT_DIR"
OUT_DIR=$(cd "$OUT_DIR" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${RIZ_ACCOUNT_SHOTS_INNER:-}" ]; then
  RIZ_ACCOUNT_SHOTS_INNER=1 exec "$ROOT/tools/desktop.sh" "$0" "$BUILD_DIR" "$OUT_DIR"
fi

. "$ROOT/tools/screenshot-lib.sh"
riz_shots_workdir
riz_start_service

riz_start_client

shot() { sleep 0.7; import -window root "$OUT_DIR/$1"; }
keys() { for k in "$@"; do xdotool key "$k"; sleep 0.15; done; }
type_text() { xdotool type --delay 20 "$1"; }

riz_register_user
riz_decline_welcome
# The main window of the new user comes up; its "Menü" label (bottom left) opens the tray menu.
sleep 2
MAIN=$(riz_window '^Parvion RIZ Avivaze *$')
eval "$(xdotool getwindowgeometry --shell "$MAIN")"
echo "main window at $X,$Y ${WIDTH}x$HEIGHT" >&2
# The window stands at the bottom of the screen (its reported Y counts the frame oddly).
xdotool mousemove $((X + 22)) 757 sleep 0.3 mousedown 1 sleep 0.2 mouseup 1
sleep 1
[ -n "${RIZ_SHOTS_DEBUG:-}" ] && shot 00-tray-menu.png
keys Down Down Down Down Down Down Return
riz_window 'Ihr Konto$' >/dev/null
shot 01-your-account.png

# A new address in Hamburg, whose postal code has two quarters.
keys Tab Tab space
riz_window ' - Adressen' >/dev/null
keys Tab space
sleep 1
type_text "Lange Reihe 5"; keys Tab Tab Tab; type_text "20095"; keys Tab; type_text "Hamburg"
shot 02-address-dialog.png
keys Return
riz_window '^Information$' >/dev/null
keys Return
riz_window 'Stadtviertel$' >/dev/null
keys Down Down Down
shot 03-quarter-choice.png
keys Return
sleep 1
shot 04-address-list.png
keys Escape
sleep 1

# A new credit card.
riz_window 'Ihr Konto$' >/dev/null
keys Tab space
riz_window ' - Zahlungsdaten' >/dev/null
keys Tab space
sleep 1
keys Tab Tab; type_text "4929 3812 7465 0019"; keys Tab; type_text "LENA SCHMIDT"
keys Tab; type_text "09"; keys Tab; type_text "2029"
shot 05-payment-dialog.png
keys Return
sleep 2
shot 06-payment-list.png
keys Escape Escape
sleep 1
ls -l "$OUT_DIR"
