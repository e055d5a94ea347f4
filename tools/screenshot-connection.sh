#!/usr/bin/env bash
# Pictures of the settings dialog and the connection search, taken on the virtual desktop of
# tools/desktop.sh with the real program against a local riz-service:
#   settings-users.png, settings-connection.png, settings-other.png   the three tabs
#   detection-running.png   the search while a probe through a proxy waits for its answer
#   detection-end.png       the search after every way failed
# A user is registered first through the new-user dialog. The program sees a home folder of
# its own: an HTTP proxy in http_proxy that accepts connections and never answers, and a
# Firefox profile whose proxies are not there, so the search has something to walk through.
#   tools/desktop.sh tools/screenshot-connection.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
BUILD_DIR=$(cd "${1:?build folder}" && pwd)
OUT_DIR=${2:-$PWD/screenshots}
mkdir -p "$OUT_DIR"
OUT_DIR=$(cd "$OUT_DIR" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)
[ -n "${DISPLAY:-}" ] || { echo "run it inside tools/desktop.sh" >&2; exit 2; }
. "$ROOT/tools/screenshot-lib.sh"
riz_shots_workdir
riz_start_service

# A proxy that takes the connection and never answers, and two that are not there.
SILENT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
python3 -c "
import socket, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(('127.0.0.1', $SILENT)); s.listen(8)
time.sleep(600)" &
PIDS+=($!)
HOME_DIR="$WORK/home"
mkdir -p "$HOME_DIR/.mozilla/firefox/k3x9.default-release" "$HOME_DIR/.config"
printf '[Profile0]\nName=default-release\nIsRelative=1\nPath=k3x9.default-release\nDefault=1\n' \
  >"$HOME_DIR/.mozilla/firefox/profiles.ini"
cat >"$HOME_DIR/.mozilla/firefox/k3x9.default-release/prefs.js" <<'PREFS'
user_pref("network.proxy.http", "127.0.0.1");
user_pref("network.proxy.http_port", 3);
user_pref("network.proxy.socks", "127.0.0.1");
user_pref("network.proxy.socks_port", 4);
user_pref("network.proxy.type", 1);
PREFS

riz_start_client HOME="$HOME_DIR" XDG_CONFIG_HOME="$HOME_DIR/.config" GSETTINGS_BACKEND=keyfile \
  http_proxy="http://127.0.0.1:$SILENT/"

shot() { import -window root "$OUT_DIR/$1"; }

riz_register_user
riz_decline_welcome

# The main window comes up; its "Menü" label (bottom left) opens the tray menu.
MAIN=$(riz_window '^Parvion RIZ Avivaze  $')
sleep 2
eval "$(xdotool getwindowgeometry --shell "$MAIN")"
xdotool mousemove --window "$MAIN" 20 $((HEIGHT - 12)) click 1
sleep 1
[ -n "${RIZ_SHOTS_DEBUG:-}" ] && shot 00-tray-menu.png
# "Einstellungen..." is the seventh item, right after "Ihr Konto...".
xdotool key Down Down Down Down Down Down Down Return
riz_window 'Einstellungen$' >/dev/null
sleep 0.7
shot settings-users.png
xdotool key ctrl+Tab
sleep 0.5
shot settings-connection.png
xdotool key ctrl+Tab
sleep 0.5
shot settings-other.png
xdotool key ctrl+shift+Tab
sleep 0.5
# From the tab bar: the speed list, "Nein" (the proxy fields are off), then
# "Automatische Erkennung...".
xdotool key Tab Tab Tab space
riz_window '^Automatische Konfiguration der Internetverbindung$' >/dev/null
# The probe through the silent proxy waits for its answer (10 s).
sleep 2
shot detection-running.png
# The rest fails at once: the end shows after the probe's answer time-out.
sleep 14
shot detection-end.png
ls -l "$OUT_DIR"
