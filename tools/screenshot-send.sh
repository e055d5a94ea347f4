#!/usr/bin/env bash
# Pictures of sending in the real program, logged in against a local riz-service on a small
# virtual desktop (tools/desktop.sh). A new user registers through the new-user dialog (the
# welcome credits declined) and is confirmed and given credits on the service; then everything
# is typed and clicked on the SMS page as a user would:
#   01-message-typed.png    two receivers and a message on the SMS page
#   02-contact-dialog.png   after "Senden": the typed number is no contact, the contact
#                           dialog offers to add it with the number filled in
#   03-sent.png             the dialog cancelled: "SMS wurde erfolgreich gesendet.", the page
#                           cleared
#   04-send-errors.png      three receivers of which the service refuses two: the send-errors
#                           dialog with a refused receiver clicked and its reason
#   05-lagern.png           "Offline schreiben" checked: the button reads "Lagern"
#   06-stored.png           after "Lagern": the page cleared, "Lager: 1"
#   07-stored-at-end.png    a failed "Lager senden" took the message back onto the page;
#                           "Beenden" put it back into the queue and the tray says so
#   tools/screenshot-send.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
BUILD_DIR=$(cd "${1:?build folder}" && pwd)
OUT_DIR=${2:-$PWD/screenshots-send}
mkdir -p "$OUT_DIR"
OUT_DIR=$(cd "$OUT_DIR" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${RIZ_SEND_SHOTS_INNER:-}" ]; then
  RIZ_SEND_SHOTS_INNER=1 exec "$ROOT/tools/desktop.sh" "$0" "$BUILD_DIR" "$OUT_DIR"
fi

. "$ROOT/tools/screenshot-lib.sh"
riz_shots_workdir
riz_start_service

riz_start_client

shot() { sleep 0.7; import -window root "$OUT_DIR/$1"; }
click() { xdotool mousemove "$1" "$2" sleep 0.3 click 1; sleep 0.5; }
debug() { [ -z "${RIZ_SHOTS_DEBUG:-}" ] || shot "debug-$1.png"; }
# The field at that point emptied and the text typed into it.
fill() {
  click "$1" "$2"
  xdotool key ctrl+a BackSpace
  xdotool type --delay 25 "$3"
}
# The balance the program knows is older than the service's: it asks once whether to send.
answer_cost_question() {
  for _ in $(seq 10); do
    if xdotool search --onlyvisible --name '^Bestätigung$' >/dev/null 2>&1; then
      riz_window '^Bestätigung$' >/dev/null
      xdotool key j # "Ja": a question's default is the answer that loses nothing
      return
    fi
    sleep 0.2
  done
}

riz_register_user
riz_decline_welcome
riz_window '^Parvion RIZ Avivaze *$' >/dev/null
sqlite3 "$WORK/service.sqlite" \
  "UPDATE customers SET credits = 500, confirmed = 1 WHERE email = 'lena.schmidt@example.de'"

# The main window stands at the bottom right of the 1024 x 768 screen; the SMS page's inside
# starts at 475 / 424. The tab "SMS".
click 615 412
debug sms
RECEIVER="697 444"
MESSAGE="658 592"
SEND="886 444"
QUEUE="853 520"
SENDQUEUE="892 654"
MENU="498 757"

fill $RECEIVER "0171 1111111; 0160 2222222"
fill $MESSAGE "Hallo zusammen, wir treffen uns um 19 Uhr vor dem Kino. Bis später!"
shot 01-message-typed.png
click $SEND
answer_cost_question
riz_window 'Kontakt bearbeiten$' >/dev/null
shot 02-contact-dialog.png
xdotool key Escape
sleep 0.5
riz_window 'Kontakt bearbeiten$' >/dev/null
xdotool key Escape
riz_window '^Information$' >/dev/null
shot 03-sent.png
xdotool key Return
sleep 0.5

# A number of the wrong length (83) and one without a mobile area code (82) beside a good one.
fill $RECEIVER "0171 1111111; 0171 123; 0221 1234567"
fill $MESSAGE "Die Probe fällt heute aus."
click $SEND
riz_window 'Kontakt bearbeiten$' >/dev/null
xdotool key Escape
riz_window 'Sendefehler$' >/dev/null
# The first refused receiver clicked: its reason below.
click 240 271
shot 04-send-errors.png
xdotool key Return
sleep 0.5

# "Offline schreiben": the message is stored.
click $QUEUE
fill $RECEIVER "0171 1111111"
fill $MESSAGE "Morgen früh abschicken: Brötchen für alle!"
shot 05-lagern.png
click $SEND
sleep 0.5
shot 06-stored.png

# No credits left on the service: "Lager senden" fails with 11001 and takes the message back
# onto the page; "Beenden" from the menu then puts it back into the queue and says so.
sqlite3 "$WORK/service.sqlite" \
  "UPDATE customers SET credits = 0 WHERE email = 'lena.schmidt@example.de'"
click $SENDQUEUE
riz_window '^Fehler$' >/dev/null
xdotool key Return
sleep 0.5
debug taken-back
click $MENU
debug menu
click 552 745
shot 07-stored-at-end.png
ls -l "$OUT_DIR"
