#!/usr/bin/env bash
# Pictures of the installed program: the build is installed into a DESTDIR as the packages
# lay it out (/usr), and the program runs from there with a fresh home on a small virtual
# desktop (tools/desktop.sh), against a local riz-service, as a user would start it from the
# desktop's menu (the desktop entry's command line). A new user registers through the dialog.
#   01-installed-window.png  the installed program's main window and tray icon
#   02-icon.png              the installed hicolor icon, drawn at 16, 32, 48, 64 and 128 px
#   03-version.png           "riz-avivaze --version" of the installed program: the user's
#                            data in the home, the texts from /usr/share/riz-avivaze
#   tools/screenshot-install.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
BUILD_DIR=$(cd "${1:?build folder}" && pwd)
OUT_DIR=${2:-$PWD/screenshots-install}
mkdir -p "$OUT_DIR"
OUT_DIR=$(cd "$OUT_DIR" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${RIZ_INSTALL_SHOTS_INNER:-}" ]; then
  RIZ_INSTALL_SHOTS_INNER=1 exec "$ROOT/tools/desktop.sh" "$0" "$BUILD_DIR" "$OUT_DIR"
fi

. "$ROOT/tools/screenshot-lib.sh"
riz_shots_workdir
riz_start_service

DEST=$WORK/dest
DESTDIR=$DEST cmake --install "$BUILD_DIR" --prefix /usr >"$WORK/install.log"
export HOME=$WORK/home
unset RIZ_AVIVAZE_HOME RIZ_AVIVAZE_DATA
# The installed program keeps its data in the home: point that profile at the local service.
mkdir -p "$HOME/.local/share/riz-avivaze"
cp "$WORK/RIZAvivaze.ini" "$HOME/.local/share/riz-avivaze/RIZAvivaze.ini"

if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --no-sandbox"
fi
export QT_QPA_PLATFORM=xcb
EXEC=$(sed -n 's/^Exec=//p' "$DEST/usr/share/applications/de.parvion.RIZAvivaze.desktop")
# shellcheck disable=SC2086 # the entry's command line splits into words
"$DEST/usr/bin/"$EXEC >"$WORK/client.out" 2>&1 &
PIDS+=($!)

shot() { sleep 0.7; import -window root "$OUT_DIR/$1"; }

riz_register_user
# The welcome credits are left for later.
riz_window '^Willkommen beim' >/dev/null
xdotool key Escape
riz_window '^Bestätigung$' >/dev/null
xdotool key j # "Ja": a question's default is the answer that loses nothing
sleep 2
riz_window '^Parvion RIZ Avivaze *$' >/dev/null
shot 01-installed-window.png

# The icon as the desktop draws it from the hicolor theme, at the usual sizes.
ICON=$DEST/usr/share/icons/hicolor/scalable/apps/de.parvion.RIZAvivaze.svg
args=()
for s in 16 32 48 64 128; do
  rsvg-convert -w "$s" -h "$s" "$ICON" -o "$WORK/icon-$s.png"
  args+=("$WORK/icon-$s.png")
done
convert "${args[@]}" -background '#d0d0d0' -gravity center -extent 152x152 +append \
  "$OUT_DIR/02-icon.png"

"$DEST/usr/bin/riz-avivaze" --version >"$WORK/version.txt"
convert -background white -fill black -font DejaVu-Sans-Mono -pointsize 14 -border 12 \
  -bordercolor white label:"\$ $DEST/usr/bin/riz-avivaze --version
$(cat "$WORK/version.txt")" "$OUT_DIR/03-version.png"
