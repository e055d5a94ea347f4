#!/usr/bin/env bash
# Pictures of the logo catalog and the logo page of the real program, logged in against a
# local riz-service with its seeded catalog on a small virtual desktop (tools/desktop.sh). A
# new user registers through the new-user dialog; then "Logos" on the SMS page opens the
# catalog, a category and a logo are chosen with the mouse, as a user would:
#   01-category-dialog.png   the logo categories
#   02-logo-category.png     the logos of the category "Liebe"
#   03-logo-page.png         the logo page with the chosen logo on the phone, "Gruppengrafik"
#   04-ringtone-dialog.png   the ringtones of "Klassik" with the player, one tune playing: the
#                            developer aid RIZ_AVIVAZE_RINGTONE_CATALOG at a second start
#   05-ringtone-no-player.png the same at a third start without the media module (moved aside
#                            in the build for that start and put back): the preview says it
#                            cannot play
#   tools/screenshot-media.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
BUILD_DIR=$(cd "${1:?build folder}" && pwd)
OUT_DIR=${2:-$PWD/screenshots-media}
mkdir -p "$OUT_DIR"
OUT_DIR=$(cd "$OUT_DIR" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${RIZ_MEDIA_SHOTS_INNER:-}" ]; then
  RIZ_MEDIA_SHOTS_INNER=1 exec "$ROOT/tools/desktop.sh" "$0" "$BUILD_DIR" "$OUT_DIR"
fi

. "$ROOT/tools/screenshot-lib.sh"
riz_shots_workdir
riz_start_service

riz_start_client

shot() { sleep 0.7; import -window root "$OUT_DIR/$1"; }
click() { xdotool mousemove "$1" "$2" sleep 0.3 click 1; sleep 0.5; }
debug() { [ -z "${RIZ_SHOTS_DEBUG:-}" ] || shot "debug-$1.png"; }

riz_register_user
riz_decline_welcome
sleep 1
riz_window '^Parvion RIZ Avivaze *$' >/dev/null
# The main window stands at the bottom right of the 1024 x 768 screen, above the tray; its
# inside starts at 475 / 400.
debug main
# The tab "SMS", then "Logos" under the message field.
click 615 412
debug sms
click 523 718
riz_window 'Logoübersicht$' >/dev/null
shot 01-category-dialog.png
# The category "Liebe" (top left), then its first logo.
click 449 464
riz_window 'Logoauswahl$' >/dev/null
shot 02-logo-category.png
click 455 415
sleep 1
# Sent as a group graphic.
click 614 581
shot 03-logo-page.png

# A second start with the ringtone catalog of the developer aid.
kill "$CLIENT"
wait "$CLIENT" 2>/dev/null || true
RIZ_AVIVAZE_RINGTONE_CATALOG=1 "$BUILD_DIR/shell/riz-avivaze" >"$WORK/client2.out" 2>&1 &
PIDS+=($!)
riz_window 'Logoübersicht$' >/dev/null
sleep 0.5
click 764 464
riz_window 'Klingeltonauswahl$' >/dev/null
# A double click on "Für Elise" plays its preview (without a sound device it plays silently).
xdotool mousemove 443 435 sleep 0.3 click --repeat 2 --delay 120 1
sleep 1.5
shot 04-ringtone-dialog.png
xdotool key Escape
sleep 0.5

# A third start without the media module.
kill "${PIDS[-1]}"
wait "${PIDS[-1]}" 2>/dev/null || true
MODULE="$BUILD_DIR/media/libriz_mediaplayer.so"
mv "$MODULE" "$MODULE.aside"
trap 'mv "$MODULE.aside" "$MODULE"; riz_shots_cleanup' EXIT
sleep 1
RIZ_AVIVAZE_RINGTONE_CATALOG=1 "$BUILD_DIR/shell/riz-avivaze" >"$WORK/client3.out" 2>&1 &
PIDS+=($!)
# The dialogs stand where the window manager puts them this time: clicks go relative to them.
W=$(riz_window 'Logoübersicht$')
sleep 0.5
debug third-start
xdotool mousemove --window "$W" 381 119 sleep 0.3 click 1
sleep 0.5
W=$(riz_window 'Klingeltonauswahl$')
xdotool mousemove --window "$W" 61 129 sleep 0.3 click --repeat 2 --delay 120 1
sleep 1.5
shot 05-ringtone-no-player.png
xdotool key Escape
sleep 0.5
mv "$MODULE.aside" "$MODULE"
trap riz_shots_cleanup EXIT
grep -h "media module\|ringtone preview" "$WORK/client2.out" "$WORK/client3.out" || true
ls -l "$OUT_DIR"
