#!/usr/bin/env bash
# Runs a command on a small virtual desktop: an X server of its own (Xvfb, 1024x768), the
# openbox window manager, a notification area (trayer) and a session bus with the desktop's
# secret store (GNOME Keyring, its login keyring unlocked), as on a user's desktop, so that
# the program's windows get frames, its tray icon a home and its passwords a keyring. DISPLAY
# and DBUS_SESSION_BUS_ADDRESS are set for the command; everything started here ends with it.
# RIZ_DESKTOP_KEYRING=0 leaves the bus and the keyring out, as on a desktop without them.
#   tools/desktop.sh COMMAND [ARGS...]
# Inside, take a picture with `import -window root FILE.png` and drive windows with xdotool.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }
PIDS=()
KEYRING_HOME=""
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -z "$KEYRING_HOME" ] || rm -rf "$KEYRING_HOME"
}
trap cleanup EXIT

# A display number nobody uses yet, or the one RIZ_DESKTOP_DISPLAY names (a developer's own).
for _ in $(seq 50); do
  N=${RIZ_DESKTOP_DISPLAY:-$((100 + RANDOM % 400))}
  [ -e "/tmp/.X$N-lock" ] || [ -e "/tmp/.X11-unix/X$N" ] || break
done
Xvfb ":$N" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
PIDS+=($!)
export DISPLAY=":$N"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "desktop.sh: Xvfb did not start" >&2; exit 1; }

openbox >/dev/null 2>&1 &
PIDS+=($!)
trayer --edge bottom --align right --widthtype request --height 24 --transparent false \
  --tint 0xd0d0d0 --SetDockType true --expand true >/dev/null 2>&1 &
PIDS+=($!)
# The tray must own its selection before a program asks for it.
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 0.5

# The bus starts nothing by itself (no service activation), so no prompt of the keyring can
# come up on the screen.
unset DBUS_SESSION_BUS_ADDRESS
if [ "${RIZ_DESKTOP_KEYRING:-1}" != 0 ] && command -v dbus-daemon >/dev/null &&
  command -v gnome-keyring-daemon >/dev/null; then
  KEYRING_HOME=$(mktemp -d /tmp/riz-desktop-keyring-XXXXXX)
  mkdir -m 700 "$KEYRING_HOME/run"
  cat >"$KEYRING_HOME/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$KEYRING_HOME</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  dbus-daemon --config-file="$KEYRING_HOME/bus.conf" --nofork --print-address=1 \
    >"$KEYRING_HOME/address" 2>/dev/null &
  PIDS+=($!)
  for _ in $(seq 50); do [ -s "$KEYRING_HOME/address" ] && break; sleep 0.1; done
  export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$KEYRING_HOME/address")
  printf 'desktop' | HOME="$KEYRING_HOME" XDG_DATA_HOME="$KEYRING_HOME/data" \
    XDG_RUNTIME_DIR="$KEYRING_HOME/run" \
    gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  PIDS+=($!)
  for _ in $(seq 50); do
    dbus-send --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
      grep -q 'boolean true' && break
    sleep 0.1
  done
fi

"$@"
