#!/usr/bin/env bash
# Pictures of where the real program keeps its passwords, on the small virtual desktop of
# tools/desktop.sh against a local riz-service. A new user registers through the new-user
# dialog, as a user would:
#   01-tray-message-no-keyring.png  a desktop without a session bus and keyring
#                                   (RIZ_DESKTOP_KEYRING=0): after the registration the tray
#                                   says that the passwords are kept in the program's files
#   02-keyring-locked-login.png     a desktop with GNOME Keyring: the registration put the
#                                   password into the keyring; the keyring is then locked and
#                                   the program started again, and the remembered password is
#                                   asked for, as the locked keyring does not give it
#   tools/screenshot-keyring.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
BUILD_DIR=$(cd "${1:?build folder}" && pwd)
OUT_DIR=${2:-$PWD/screenshots-keyring}
mkdir -p "$OUT_DIR"
OUT_DIR=$(cd "$OUT_DIR" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${RIZ_KEYRING_SHOTS_PHASE:-}" ]; then
  RIZ_KEYRING_SHOTS_PHASE=no-keyring RIZ_DESKTOP_KEYRING=0 \
    "$ROOT/tools/desktop.sh" "$0" "$BUILD_DIR" "$OUT_DIR"
  RIZ_KEYRING_SHOTS_PHASE=locked RIZ_DESKTOP_KEYRING=1 \
    "$ROOT/tools/desktop.sh" "$0" "$BUILD_DIR" "$OUT_DIR"
  exit 0
fi

. "$ROOT/tools/screenshot-lib.sh"
riz_shots_workdir
riz_start_service

riz_client_env

shot() { sleep 0.7; import -window root "$OUT_DIR/$1"; }
start_client() {
  "$BUILD_DIR/shell/riz-avivaze" >>"$WORK/client.out" 2>&1 &
  CLIENT=$!
  PIDS+=($CLIENT)
}
# The first registration ends with the welcome dialog; "Abbrechen" and "Ja" close it.
register_and_close_welcome() {
  riz_register_user
  riz_window '^Willkommen beim' >/dev/null
  xdotool key Escape
  riz_window '^Bestätigung$' >/dev/null
  xdotool key j # "Ja": a question's default is the answer that loses nothing
}

case "$RIZ_KEYRING_SHOTS_PHASE" in
no-keyring)
  start_client
  register_and_close_welcome
  # The tray step comes after the login: its message stands at the tray icon for a while.
  for _ in $(seq 50); do
    grep -q 'tray icon shown' "$WORK/client.out" && break
    sleep 0.2
  done
  grep -q 'no secret store' "$WORK/client.out" || {
    echo "the program found a keyring" >&2
    exit 1
  }
  sleep 1.5
  shot 01-tray-message-no-keyring.png
  ;;
locked)
  start_client
  register_and_close_welcome
  sleep 2
  grep -q 'no secret store' "$WORK/client.out" && {
    echo "the program found no keyring" >&2
    exit 1
  }
  kill "$CLIENT"
  wait "$CLIENT" 2>/dev/null || true
  dbus-send --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
    org.freedesktop.Secret.Service.Lock \
    array:objpath:/org/freedesktop/secrets/collection/login >/dev/null
  start_client
  riz_window 'Anmeldung$' >/dev/null
  shot 02-keyring-locked-login.png
  ;;
esac
