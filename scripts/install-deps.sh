#!/usr/bin/env bash
# Installs every Debian 12 package the project needs to build, test and run.
# Idempotent: packages already present are skipped; apt runs only when something is missing.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git clang-format
  # libraries
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-multimedia-dev libgl-dev libxkbcommon-dev
  # Wayland sessions: Qt's Wayland platform, and the window activation the program asks the
  # compositor for itself (Qt's platform interface, the client library, the protocol's XML)
  qt6-wayland qt6-base-private-dev libwayland-dev wayland-protocols
  libgmp-dev libsqlite3-dev sqlite3 libcurl4-openssl-dev libssl-dev libcpp-httplib-dev libical-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev rapidjson-dev
  # installation checks and the .deb packages (cpack, dpkg-shlibdeps), the admin page asked with
  # curl, the service's unit rated by systemd-analyze
  appstream desktop-file-utils dpkg-dev curl systemd
  # GUI tests, screenshots and proxy tests
  xvfb xauth x11-apps x11-utils xdotool imagemagick librsvg2-bin openbox trayer dante-server tinyproxy
  libio-socket-socks-perl
  # the desktop tests under a headless Wayland compositor, and its screenshots; a virtual
  # keyboard's key there (wtype)
  sway grim wtype
  # Debian 12's own desktops for the desktop tests, started headless (tools/desktop.sh --gnome,
  # --kde): GNOME Shell with gjs, KWin with plasmashell's StatusNotifierItem tray and Qt 5's
  # Wayland platform for it
  gnome-shell gjs kwin-wayland plasma-workspace plasma-desktop qtwayland5
  # what a screen reader reads of the program (tools/screenshot-a11y.sh, tools/atspi-dump.py)
  at-spi2-core python3-pyatspi
  # the desktop's proxy settings the connection search reads (GNOME's through gsettings)
  libglib2.0-bin gsettings-desktop-schemas
  # passwords in the desktop's secret store; its tests run GNOME Keyring on a private bus
  qtkeychain-qt6-dev libsecret-1-0 gnome-keyring dbus-daemon dbus-bin
  # Qt's own dialog texts in German
  qt6-translations-l10n
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# Proxy daemons must not be started by their package scripts: the tests start their own.
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod +x /usr/sbin/policy-rc.d
  trap '$SUDO rm -f /usr/sbin/policy-rc.d' EXIT
fi
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
