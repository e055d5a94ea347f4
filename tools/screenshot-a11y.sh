#!/usr/bin/env bash
# What a screen reader reads of the real program: the AT-SPI tree (tools/atspi-dump.py) of the
# SMS page and of the contact dialog, with a picture of each, logged in against a local
# riz-service on the virtual desktop (tools/desktop.sh) with the accessibility bus running.
# The program is driven by keys (xdotool) and, for "Neu...", by the accessibility tree
# (its "press" action, as a screen reader activates a button):
#   atspi-sms-page.txt, a11y-sms-page.png          the main window on its SMS page
#   atspi-contact-dialog.txt, a11y-contact.png     "Neu..." of the address book, a name typed
#   tools/screenshot-a11y.sh BUILD_DIR [OUT_DIR]
# RIZ_DESKTOP_DISPLAY=N runs the desktop on display :N. Needs python3-pyatspi and at-spi2-core.
set -euo pipefail
BUILD_DIR=$(cd "${1:?build folder}" && pwd)
OUT_DIR=${2:-$PWD/screenshots-a11y}
mkdir -p "$OUT_DIR"
OUT_DIR=$(cd "$OUT_DIR" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${RIZ_A11Y_SHOTS_INNER:-}" ]; then
  RIZ_A11Y_SHOTS_INNER=1 exec "$ROOT/tools/desktop.sh" "$0" "$BUILD_DIR" "$OUT_DIR"
fi

. "$ROOT/tools/screenshot-lib.sh"
riz_shots_workdir
riz_start_service

# The accessibility bus of this session; Qt then exports its tree as it does on a desktop
# where a screen reader runs.
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$WORK/atspi.out" 2>&1 &
PIDS+=($!)
sleep 1
riz_start_client QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

shot() { sleep 0.7; import -window "$1" "$OUT_DIR/$2"; }
dump() { sleep 1; /usr/bin/python3 "$ROOT/tools/atspi-dump.py" "Parvion RIZ Avivaze" "$1" >"$OUT_DIR/$2"; }

riz_register_user
riz_decline_welcome
MAIN=$(riz_window '^Parvion RIZ Avivaze *$')
xdotool windowactivate --sync "$MAIN" 2>/dev/null || true
sleep 1

# The SMS page is the second tab: Ctrl+Tab from the first.
xdotool key ctrl+Tab
sleep 1
dump '^Parvion RIZ Avivaze *$' atspi-sms-page.txt
shot "$MAIN" a11y-sms-page.png

# The address book (two tabs further), then its "Neu..." button pressed through the
# accessibility tree, as a screen reader's "activate" does.
xdotool key ctrl+Tab ctrl+Tab
sleep 1
/usr/bin/python3 - <<'PY'
import sys, pyatspi
def find(a):
    s = a.getState()
    if (a.getRoleName() == "push button" and a.name.startswith("Neu")
            and "Verteiler" not in a.name and s.contains(pyatspi.STATE_SHOWING)):
        return a
    for i in range(a.childCount):
        c = a.getChildAtIndex(i)
        f = find(c) if c is not None else None
        if f:
            return f
for app in pyatspi.Registry.getDesktop(0):
    if app and app.name == "Parvion RIZ Avivaze":
        button = find(app)
        if button:
            action = button.queryAction()
            print("pressing", button.name, "key", action.getKeyBinding(0))
            action.doAction(0)
            sys.exit(0)
sys.exit("no \"Neu...\" button showing")
PY
CONTACT=$(riz_window 'Kontakt')
xdotool type --delay 40 "Bernd Taste"
dump 'Kontakt' atspi-contact-dialog.txt
shot "$CONTACT" a11y-contact.png
xdotool key Escape
