#!/usr/bin/env bash
# Pictures of the program under a headless Wayland compositor (sway), taken by the desktop test
# as it goes (grim): the registration dialog, the main window, the window covered by another
# program and brought to the front by a second start and by "riz-avivaze send", the tray menu
# opened by keyboard from the "Menü" button, the settings dialog, the window closed without a
# tray. With "x11" as third argument the same on Xvfb with openbox and a tray.
#   tools/screenshot-wayland.sh BUILD_DIR [OUT_DIR] [wayland|x11]
set -euo pipefail
BUILD=$(cd "${1:?build folder}" && pwd)
OUT=${2:-$(dirname "$0")/../docs/screenshots/wayland}
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
RIZ_DESKTOP=${3:-wayland} RIZ_DESKTOP_SCREENSHOTS=$OUT \
  "$BUILD/tests/shell/test_shell_desktop_wayland"
ls -l "$OUT"
