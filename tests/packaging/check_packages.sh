#!/usr/bin/env bash
# Checks the installation and the packages of a built tree:
#   - the desktop entry and the AppStream data pass desktop-file-validate and appstreamcli;
#   - a DESTDIR install holds every file, and the installed program finds its data there and
#     keeps the user's data in the home;
#   - the installed service starts with its unit's command line;
#   - cpack makes both .deb packages with Debian library dependencies and the unit.
#   tests/packaging/check_packages.sh BUILD_DIR
set -euo pipefail
BUILD=$(cd "$1" && pwd)
WORK=$(mktemp -d /tmp/riz-packages.XXXXXX)
SERVICE_PID=""
cleanup() {
  [ -n "$SERVICE_PID" ] && kill "$SERVICE_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DEST=$WORK/dest
DESTDIR=$DEST cmake --install "$BUILD" --prefix /usr >"$WORK/install.log"
for f in usr/bin/riz-avivaze usr/bin/riz-service usr/share/riz-avivaze/strings.tsv \
  usr/share/applications/de.parvion.RIZAvivaze.desktop \
  usr/share/metainfo/de.parvion.RIZAvivaze.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/de.parvion.RIZAvivaze.svg \
  usr/share/riz-service/dev-service.key usr/lib/systemd/system/riz-service.service; do
  [ -f "$DEST/$f" ] || fail "install lacks /$f"
done

# The modules, where the program looks for them (bin/../LIBDIR/riz-avivaze), each carrying
# the library it keeps out of the program; the program links none of those, nor the libraries
# it loads itself on first use (libcurl, libical), nor Qt Network (its instance channel uses
# the system's socket calls).
for module in libriz_webengine.so:libQt6WebEngineWidgets libriz_mediaplayer.so:libQt6Multimedia \
  libriz_keychain.so:libqt6keychain; do
  MODULE=$(cd "$DEST/usr" && find lib* -path "*/riz-avivaze/${module%%:*}" | head -n1)
  [ -n "$MODULE" ] || fail "install lacks the module ${module%%:*}"
  # Read whole first: grep -q leaving early would end ldd with SIGPIPE, a failure under pipefail.
  LIBS=$(ldd "$DEST/usr/$MODULE")
  grep -q "${module##*:}" <<<"$LIBS" || fail "$MODULE does not carry ${module##*:}"
done
NEEDED=$(readelf -d "$DEST/usr/bin/riz-avivaze" | grep NEEDED)
for lib in libQt6WebEngine libQt6Multimedia libqt6keychain libcurl libical libQt6Network; do
  grep -q "$lib" <<<"$NEEDED" && fail "the program links $lib itself"
done

desktop-file-validate "$DEST/usr/share/applications/de.parvion.RIZAvivaze.desktop"
appstreamcli validate --no-net "$DEST/usr/share/metainfo/de.parvion.RIZAvivaze.metainfo.xml"

# One name for the program on the desktop: the desktop entry's file name, its icon, the
# AppStream id, what the AppStream data launches and shows, the installed icon and the
# application id the program gives its windows (Wayland's app_id) are all the same, so that
# docks and task switchers find the program's name and icon for its windows.
APP_ID=$(env -u RIZ_AVIVAZE_HOME HOME="$WORK" "$DEST/usr/bin/riz-avivaze" --version |
  sed -n 's/^Anwendungs-ID: //p')
[ -n "$APP_ID" ] || fail "the program names no application id"
DESKTOP_FILE=$(cd "$DEST/usr/share/applications" && ls ./*.desktop)
METAINFO=$DEST/usr/share/metainfo/$APP_ID.metainfo.xml
[ "$DESKTOP_FILE" = "./$APP_ID.desktop" ] || fail "desktop entry $DESKTOP_FILE is not $APP_ID.desktop"
grep -qx "Icon=$APP_ID" "$DEST/usr/share/applications/$APP_ID.desktop" || fail "desktop entry's icon is not $APP_ID"
[ -f "$METAINFO" ] || fail "no AppStream data $APP_ID.metainfo.xml"
grep -q "<id>$APP_ID</id>" "$METAINFO" || fail "AppStream id is not $APP_ID"
grep -q "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" "$METAINFO" ||
  fail "AppStream data launches another entry"
grep -q "<icon type=\"stock\">$APP_ID</icon>" "$METAINFO" || fail "AppStream icon is not $APP_ID"
[ -f "$DEST/usr/share/icons/hicolor/scalable/apps/$APP_ID.svg" ] || fail "no icon $APP_ID.svg"
echo "one name on the desktop: $APP_ID"

# The installed program: its texts from share/riz-avivaze, the user's data in the home even
# though root may write to usr/bin.
HOME_DIR=$WORK/home
mkdir -p "$HOME_DIR"
VERSION_OUT=$(env -u RIZ_AVIVAZE_HOME -u RIZ_AVIVAZE_DATA HOME="$HOME_DIR" \
  "$DEST/usr/bin/riz-avivaze" --version)
echo "$VERSION_OUT"
grep -qx "Programmordner: $HOME_DIR/.local/share/riz-avivaze" <<<"$VERSION_OUT" ||
  fail "installed program keeps its data elsewhere"
grep -qx "Texttabelle: $DEST/usr/share/riz-avivaze/strings.tsv" <<<"$VERSION_OUT" ||
  fail "installed program does not read its installed string table"

# The unit's command line, with a free loopback port and a database of the test's own.
UNIT=$DEST/usr/lib/systemd/system/riz-service.service
grep -q '^ExecStart=/usr/bin/riz-service ' "$UNIT" || fail "unit does not start /usr/bin/riz-service"
grep -q '^User=riz-service$' "$UNIT" || fail "unit does not run as its own user"
grep -q '^StateDirectory=riz-service$' "$UNIT" || fail "unit has no /var/lib/riz-service"
EXEC=$(sed -n 's/^ExecStart=//p' "$UNIT")
EXEC=${EXEC//\/usr\/bin\/riz-service/$DEST/usr/bin/riz-service}
EXEC=${EXEC//\/var\/lib\/riz-service/$WORK}
EXEC=${EXEC//\$\{RIZ_SERVICE_LISTEN\}/127.0.0.1:0}
EXEC=${EXEC//\$\{RIZ_SERVICE_KEY\}/$DEST/usr/share/riz-service/dev-service.key}
EXEC=${EXEC//\$RIZ_SERVICE_OPTIONS/--seed}
$EXEC >"$WORK/service.out" 2>&1 &
SERVICE_PID=$!
ADDRESS=""
for _ in $(seq 100); do
  ADDRESS=$(head -n1 "$WORK/service.out" 2>/dev/null | grep -oE '127\.0\.0\.1:[0-9]+' || true)
  [ -n "$ADDRESS" ] && break
  kill -0 "$SERVICE_PID" 2>/dev/null || break
  sleep 0.1
done
[ -n "$ADDRESS" ] || { cat "$WORK/service.out" >&2; fail "installed service did not start"; }
[ -s "$WORK/riz-service.sqlite" ] || fail "installed service made no database"
echo "installed riz-service listens on $ADDRESS"
kill "$SERVICE_PID"
wait "$SERVICE_PID" 2>/dev/null || true
SERVICE_PID=""

# The packages.
(cd "$BUILD" && cpack -G DEB -B "$WORK/packages" >"$WORK/cpack.log") ||
  { cat "$WORK/cpack.log" >&2; fail "cpack failed"; }
CLIENT_DEB=$(ls "$WORK"/packages/riz-avivaze_*.deb)
SERVICE_DEB=$(ls "$WORK"/packages/riz-service_*.deb)
dpkg-deb --info "$CLIENT_DEB"
dpkg-deb --contents "$CLIENT_DEB"
dpkg-deb --info "$SERVICE_DEB"
dpkg-deb --contents "$SERVICE_DEB"
CLIENT_DEPENDS=$(dpkg-deb --field "$CLIENT_DEB" Depends)
# qt6-wayland: Qt's Wayland platform, which Qt loads itself in a Wayland session (without it Qt
# falls back to X11 through Xwayland); libwayland-client0 for the activation of the window.
for lib in libqt6widgets6 libqt6webenginewidgets6 libqt6multimedia6 libqt6keychain1 libcurl4 \
  libical3 libsqlite3-0 libgmp10 qt6-wayland libwayland-client0; do
  grep -q "$lib" <<<"$CLIENT_DEPENDS" || fail "riz-avivaze does not depend on $lib"
done
SERVICE_DEPENDS=$(dpkg-deb --field "$SERVICE_DEB" Depends)
for dep in adduser libsqlite3-0 libgmp10; do
  grep -q "$dep" <<<"$SERVICE_DEPENDS" || fail "riz-service does not depend on $dep"
done
grep -q libqt6 <<<"$SERVICE_DEPENDS" && fail "riz-service depends on Qt"
CLIENT_FILES=$(dpkg-deb --contents "$CLIENT_DEB")
SERVICE_FILES=$(dpkg-deb --contents "$SERVICE_DEB")
for f in ./usr/bin/riz-avivaze ./usr/share/applications/de.parvion.RIZAvivaze.desktop \
  ./usr/share/icons/hicolor/scalable/apps/de.parvion.RIZAvivaze.svg ./usr/share/riz-avivaze/strings.tsv; do
  grep -qF "$f" <<<"$CLIENT_FILES" || fail "client package lacks $f"
done
for f in ./usr/bin/riz-service ./usr/lib/systemd/system/riz-service.service; do
  grep -qF "$f" <<<"$SERVICE_FILES" || fail "service package lacks $f"
done
mkdir "$WORK/control"
dpkg-deb --control "$SERVICE_DEB" "$WORK/control"
grep -q 'adduser --system' "$WORK/control/postinst" || fail "service package makes no user"
sh -n "$WORK/control/postinst" && sh -n "$WORK/control/prerm" && sh -n "$WORK/control/postrm"
echo "packages: ok"
