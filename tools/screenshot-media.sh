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

WORK=$(mktemp -d /tmp/riz-media-shots-XXXXXX)
chmod 700 "$WORK"
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

"$BUILD_DIR/service/riz-service" --listen 127.0.0.1:0 --db "$WORK/service.sqlite" \
  --key "$ROOT/keys/dev-service.key" --seed >"$WORK/service.out" 2>&1 &
PIDS+=($!)
for _ in $(seq 50); do
  ADDRESS=$(grep -oE '127\.0\.0\.1:[0-9]+' "$WORK/service.out" | head -n1 || true)
  [ -n "$ADDRESS" ] && break
  sleep 0.1
done
[ -n "${ADDRESS:-}" ] || { echo "riz-service did not start" >&2; exit 1; }
PORT=${ADDRESS##*:}
cat >"$WORK/RIZAvivaze.ini" <<INI
[servers]
sServerList=127.0.0.1*;

[internet]
iHttpPort=$PORT

[web-servers]
sClientSiteHome=http://127.0.0.1:$PORT/riz-avivaze/client-sites/home.html
sClientSiteHelp=http://127.0.0.1:$PORT/riz-avivaze/client-sites/help.html
INI
chmod 600 "$WORK/RIZAvivaze.ini"

if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --no-sandbox"
fi
export RIZ_AVIVAZE_HOME="$WORK" QT_QPA_PLATFORM=xcb
"$BUILD_DIR/shell/riz-avivaze" >"$WORK/client.out" 2>&1 &
CLIENT=$!
PIDS+=($CLIENT)

shot() { sleep 0.7; import -window root "$OUT_DIR/$1"; }
window() {
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n1 || true)
    [ -n "$id" ] && break
    sleep 0.2
  done
  [ -n "$id" ] || { echo "no window '$1'" >&2; cat "$WORK/client.out" >&2; exit 1; }
  xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
  echo "$id"
}
keys() { for k in "$@"; do xdotool key "$k"; sleep 0.15; done; }
type_text() { xdotool type --delay 20 "$1"; }

# Register a new user, skip the optional data.
window '^Parvion RIZ Avivaze$' >/dev/null
sleep 1
type_text "lena.schmidt@example.de"; keys Tab; type_text "Sonne2026"; keys Tab
type_text "Sonne2026"; keys Tab Tab; type_text "Lena"; keys Tab; type_text "Schmidt"
keys Return
window '^Information$' >/dev/null
keys Return
sleep 1
keys Escape
sleep 2
MAIN=$(window '^Parvion RIZ Avivaze *$')
# The main window stands at the bottom right of the 1024 x 768 screen, above the tray; its
# inside starts at 475 / 400.
click() { xdotool mousemove "$1" "$2" sleep 0.3 click 1; sleep 0.5; }
debug() { [ -z "${RIZ_SHOTS_DEBUG:-}" ] || shot "debug-$1.png"; }
debug main
# The tab "SMS", then "Logos" under the message field.
click 615 412
debug sms
click 523 ${RIZ_LOGOS_Y:-718}
window 'Logoübersicht$' >/dev/null
shot 01-category-dialog.png
# The category "Liebe" (top left), then its first logo.
click 449 464
window 'Logoauswahl$' >/dev/null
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
window 'Logoübersicht$' >/dev/null
sleep 0.5
click 764 464
window 'Klingeltonauswahl$' >/dev/null
# A double click on "Für Elise" plays its preview (without a sound device it plays silently).
xdotool mousemove 443 435 sleep 0.3 click --repeat 2 --delay 120 1
sleep 1.5
shot 04-ringtone-dialog.png
xdotool key Escape
sleep 0.5
ls -l "$OUT_DIR"
