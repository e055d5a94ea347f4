#!/usr/bin/env bash
# Runs a command on a small virtual desktop: an X server of its own (Xvfb, 1024x768), the
# openbox window manager, a notification area (trayer) and a session bus with the desktop's
# secret store (GNOME Keyring, its login keyring unlocked), as on a user's desktop, so that
# the program's windows get frames, its tray icon a home and its passwords a keyring. DISPLAY
# and DBUS_SESSION_BUS_ADDRESS are set for the command; everything started here ends with it.
# RIZ_DESKTOP_KEYRING=0 leaves the bus and the keyring out, as on a desktop without them.
#   tools/desktop.sh COMMAND [ARGS...]
# Inside, take a picture with `import -window root FILE.png` and drive windows with xdotool.
#
# Debian 12's own desktops, each compositor headless (1280x800) on a session bus of its own;
# WAYLAND_DISPLAY, XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS and QT_QPA_PLATFORM=wayland are set
# for the command:
#   tools/desktop.sh --gnome COMMAND [ARGS...]   GNOME Shell (mutter; no tray)
#   tools/desktop.sh --kde COMMAND [ARGS...]     KWin with plasmashell (a StatusNotifierItem tray)
# GNOME runs with a small extension of its own that puts the shell into its unsafe mode, so that
# org.gnome.Shell.Eval and org.gnome.Shell.Screenshot answer the command (which window has the
# focus, a launcher's activation token, a picture:
#   gdbus call --session -d org.gnome.Shell.Screenshot -o /org/gnome/Shell/Screenshot \
#     -m org.gnome.Shell.Screenshot.Screenshot false false FILE.png).
# RIZ_DESKTOP_SERVER_PID names the display server (Xvfb, gnome-shell, kwin_wayland), for a
# command that ends it as a logout does.
# KWin's screenshot interface answers without its permission check:
#   gdbus call --session -d org.kde.KWin -o /org/kde/KWin/ScreenShot2 ... (or use the tests).
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }
# --- GNOME Shell and KWin ---------------------------------------------------------------------
PIDS=()
WL_DIR=""
wl_cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -z "$WL_DIR" ] || rm -rf "$WL_DIR"
}
# Waits until the bus name has an owner (at most $2 tenths of a second).
wait_for_name() {
  for _ in $(seq "$2"); do
    gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
      -m org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true && return 0
    sleep 0.1
  done
  return 1
}
if [ "${1:-}" = --gnome ] || [ "${1:-}" = --kde ]; then
  MODE=${1#--}
  shift
  [ $# -gt 0 ] || { echo "usage: $0 --$MODE COMMAND [ARGS...]" >&2; exit 2; }
  for p in dbus-run-session dbus-daemon gdbus; do
    command -v "$p" >/dev/null || { echo "desktop.sh: $p is not installed" >&2; exit 3; }
  done
  if [ "$MODE" = gnome ]; then
    for p in gnome-shell gjs; do
      command -v "$p" >/dev/null || { echo "desktop.sh: $p is not installed" >&2; exit 3; }
    done
  else
    for p in kwin_wayland kded5 plasmashell; do
      command -v "$p" >/dev/null || { echo "desktop.sh: $p is not installed" >&2; exit 3; }
    done
  fi
  # The session bus of the desktop: this script again inside dbus-run-session.
  if [ -z "${RIZ_DESKTOP_IN_SESSION:-}" ]; then
    RIZ_DESKTOP_IN_SESSION=1 exec dbus-run-session -- "$0" "--$MODE" "$@"
  fi
  unset RIZ_DESKTOP_IN_SESSION
  trap wl_cleanup EXIT
  WL_DIR=$(mktemp -d "/tmp/riz-$MODE-XXXXXX")
  mkdir -m 700 "$WL_DIR/run" "$WL_DIR/home"
  export XDG_RUNTIME_DIR="$WL_DIR/run" HOME="$WL_DIR/home"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
  unset DISPLAY WAYLAND_DISPLAY
  # GNOME Shell wants a system bus (it ends without one): an empty one where the machine has none.
  if [ -z "${DBUS_SYSTEM_BUS_ADDRESS:-}" ] && [ ! -S /run/dbus/system_bus_socket ]; then
    cat >"$WL_DIR/system.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$WL_DIR/system_bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/>
  </policy>
</busconfig>
CONF
    dbus-daemon --config-file="$WL_DIR/system.conf" --nofork >/dev/null 2>&1 &
    PIDS+=($!)
    for _ in $(seq 50); do [ -S "$WL_DIR/system_bus" ] && break; sleep 0.1; done
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$WL_DIR/system_bus"
  fi
  LOG=${RIZ_DESKTOP_LOG:-/dev/null}
  # The secret store, its login keyring unlocked as at a login (without it the first program
  # that asks gets the store started by the bus, and a prompt for a new keyring's password).
  if command -v gnome-keyring-daemon >/dev/null; then
    printf 'desktop' | gnome-keyring-daemon --foreground --unlock --components=secrets \
      >>"$LOG" 2>&1 &
    PIDS+=($!)
    wait_for_name org.freedesktop.secrets 50 || true
  fi
  if [ "$MODE" = gnome ]; then
    EXT="$XDG_DATA_HOME/gnome-shell/extensions/riz-desktop-test@avivaze"
    mkdir -p "$EXT" "$XDG_CONFIG_HOME/glib-2.0/settings"
    cat >"$EXT/metadata.json" <<'JSON'
{"uuid": "riz-desktop-test@avivaze", "name": "RIZ desktop tests",
 "description": "Opens Eval and Screenshot to the tests", "shell-version": ["43", "44"]}
JSON
    cat >"$EXT/extension.js" <<'JS'
function init() {}
function enable() {
  global.context.unsafe_mode = true;
}
function disable() {}
JS
    # Settings from a key file: the extension on, no dconf service needed.
    export GSETTINGS_BACKEND=keyfile
    printf "[org/gnome/shell]\nenabled-extensions=['riz-desktop-test@avivaze']\n" \
      >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"
    gnome-shell --headless --wayland --no-x11 --virtual-monitor 1280x800 \
      --wayland-display=wayland-gnome >>"$LOG" 2>&1 &
    PIDS+=($!)
    export RIZ_DESKTOP_SERVER_PID=$!
    export WAYLAND_DISPLAY=wayland-gnome
    wait_for_name org.gnome.Shell 300 || { echo "desktop.sh: GNOME Shell did not start" >&2; exit 1; }
    # Its start ends in the overview; a user's session then shows the desktop. The notice of
    # the unsafe mode goes too, so that a picture shows the program only.
    for _ in $(seq 600); do
      gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell -m org.gnome.Shell.Eval \
        '!Main.layoutManager._startingUp' 2>/dev/null | grep -q "'true'" && break
      sleep 0.1
    done
    gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell -m org.gnome.Shell.Eval \
      'Main.overview.hide(); Main.messageTray.getSources().forEach(s => s.destroy()); true' \
      >/dev/null
    sleep 0.5
  else
    # The installed kwin_wayland carries a file capability, which makes it drop the session's
    # environment: a copy of it runs as a plain program.
    cp "$(command -v kwin_wayland)" "$WL_DIR/kwin_wayland"
    # Its screenshot interface answers anyone (the tests' pictures).
    KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 "$WL_DIR/kwin_wayland" --virtual --width 1280 \
      --height 800 --socket wayland-kde --no-lockscreen >>"$LOG" 2>&1 &
    PIDS+=($!)
    export RIZ_DESKTOP_SERVER_PID=$!
    for _ in $(seq 200); do [ -S "$XDG_RUNTIME_DIR/wayland-kde" ] && break; sleep 0.1; done
    wait_for_name org.kde.KWin 200 || { echo "desktop.sh: KWin did not start" >&2; exit 1; }
    export WAYLAND_DISPLAY=wayland-kde QT_QPA_PLATFORM=wayland
    KAM=/usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd
    [ -x "$KAM" ] || KAM=$(command -v kactivitymanagerd || true)
    [ -z "$KAM" ] || { "$KAM" >>"$LOG" 2>&1 & PIDS+=($!); }
    kded5 >>"$LOG" 2>&1 &
    PIDS+=($!)
    wait_for_name org.kde.kded5 200 || { echo "desktop.sh: kded5 did not start" >&2; exit 1; }
    # kded5 loads the tray's watcher only when the session manager says so (its second phase).
    gdbus call --session -d org.kde.kded5 -o /kded -m org.kde.kded5.loadModule \
      statusnotifierwatcher >/dev/null
    plasmashell >>"$LOG" 2>&1 &
    PIDS+=($!)
    wait_for_name org.freedesktop.Notifications 300 ||
      { echo "desktop.sh: plasmashell did not start" >&2; exit 1; }
    # The panel's tray has said it is there.
    for _ in $(seq 300); do
      gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
        -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher \
        IsStatusNotifierHostRegistered 2>/dev/null | grep -q true && break
      sleep 0.1
    done
  fi
  export QT_QPA_PLATFORM=wayland
  "$@"
  exit $?
fi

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
export RIZ_DESKTOP_SERVER_PID=$!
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
