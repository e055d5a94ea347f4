#!/usr/bin/env bash
# Checks the installation and the packages of a built tree:
#   - the desktop entry and the AppStream data pass desktop-file-validate and appstreamcli;
#   - a DESTDIR install holds every file, and the installed program finds its data there and
#     keeps the user's data in the home;
#   - the installed service starts with its unit's command line and a key pair made by the
#     installed riz-keygen, the admin page refuses a request without its token (the client with
#     such a pair: tests/shell/test_commandline_e2e.cpp);
#   - nothing installed is the repository's development key;
#   - the unit rates 2.0 or below in "systemd-analyze security" (where systemd-analyze exists);
#   - cpack makes both .deb packages with Debian library dependencies, the unit and the
#     maintainer scripts that make the key pair.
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
  usr/bin/riz-keygen usr/lib/systemd/system/riz-service.service; do
  [ -f "$DEST/$f" ] || fail "install lacks /$f"
done
# The development key is public: never installed, by name or by content.
DEV_MODULUS=$(sed -n 's/^modulus=//p' "$(dirname "$0")/../../keys/dev-service.key")
[ -n "$DEV_MODULUS" ] || fail "cannot read the development key's modulus"
if grep -rlF "${DEV_MODULUS#0x}" "$DEST" >/dev/null; then
  # The client's compiled-in key is the development key's public half; only that may hold it.
  HOLDERS=$(grep -rlF "${DEV_MODULUS#0x}" "$DEST" | grep -v '/usr/bin/riz-avivaze$' || true)
  [ -z "$HOLDERS" ] || fail "the development key is installed: $HOLDERS"
fi
find "$DEST" -name 'dev-service*' | grep -q . && fail "the development key is installed"

# The modules, where the program looks for them (bin/../LIBDIR/riz-avivaze), each carrying
# the library it keeps out of the program; the program links none of those, nor the libraries
# it loads itself on first use (libcurl, libical), nor Qt Network (its instance channel uses
# the system's socket calls), nor the Wayland client library (loaded on a Wayland display only).
for module in libriz_webengine.so:libQt6WebEngineWidgets libriz_mediaplayer.so:libQt6Multimedia \
  libriz_keychain.so:libqt6keychain libriz_wayland.so:libwayland-client; do
  MODULE=$(cd "$DEST/usr" && find lib* -path "*/riz-avivaze/${module%%:*}" | head -n1)
  [ -n "$MODULE" ] || fail "install lacks the module ${module%%:*}"
  # Read whole first: grep -q leaving early would end ldd with SIGPIPE, a failure under pipefail.
  LIBS=$(ldd "$DEST/usr/$MODULE")
  grep -q "${module##*:}" <<<"$LIBS" || fail "$MODULE does not carry ${module##*:}"
done
NEEDED=$(readelf -d "$DEST/usr/bin/riz-avivaze" | grep NEEDED)
for lib in libQt6WebEngine libQt6Multimedia libqt6keychain libcurl libical libQt6Network \
  libwayland-client; do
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

# The unit's command line, with a free loopback port, a database of the test's own and a key
# pair made by the installed riz-keygen as the package's postinst makes it.
UNIT=$DEST/usr/lib/systemd/system/riz-service.service
grep -q '^ExecStart=/usr/bin/riz-service ' "$UNIT" || fail "unit does not start /usr/bin/riz-service"
grep -q '^User=riz-service$' "$UNIT" || fail "unit does not run as its own user"
grep -q '^StateDirectory=riz-service$' "$UNIT" || fail "unit has no /var/lib/riz-service"
grep -q -- '--admin-token-file /var/lib/riz-service/admin-token' "$UNIT" ||
  fail "unit does not keep the admin token in the service's folder"
(umask 022 && "$DEST/usr/bin/riz-keygen" --key "$WORK/service.key" --public "$WORK/service.pub") \
  >/dev/null || fail "installed riz-keygen made no key pair"
[ "$(stat -c %a "$WORK/service.key")" = 600 ] || fail "private key readable by others"
[ "$(stat -c %a "$WORK/service.pub")" = 644 ] || fail "public key not readable"
grep -q '^private_exponent=' "$WORK/service.pub" && fail "public key file holds the private exponent"
cmp -s <(grep -v '^#' "$WORK/service.pub") \
  <("$DEST/usr/bin/riz-keygen" --public-of "$WORK/service.key" --public /dev/stdout | grep -v '^#' |
    grep -v '^public key of') || fail "--public-of does not give the same public half"
EXEC=$(sed -n 's/^ExecStart=//p' "$UNIT")
EXEC=${EXEC//\/usr\/bin\/riz-service/$DEST/usr/bin/riz-service}
EXEC=${EXEC//\/var\/lib\/riz-service/$WORK}
EXEC=${EXEC//\$\{RIZ_SERVICE_LISTEN\}/127.0.0.1:0}
EXEC=${EXEC//\$\{RIZ_SERVICE_KEY\}/$WORK/service.key}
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
[ "$(stat -c %a "$WORK/admin-token")" = 600 ] || fail "admin token readable by others"
echo "installed riz-service listens on $ADDRESS"
ADMIN=$(curl -s -o /dev/null -w '%{http_code}' "http://$ADDRESS/admin")
[ "$ADMIN" = 401 ] || fail "/admin without its token answered $ADMIN"
ADMIN=$(curl -s -o /dev/null -w '%{http_code}' -H "Authorization: Bearer $(cat "$WORK/admin-token")" \
  "http://$ADDRESS/admin")
[ "$ADMIN" = 200 ] || fail "/admin with its token answered $ADMIN"

kill "$SERVICE_PID"
wait "$SERVICE_PID" 2>/dev/null || true
SERVICE_PID=""

# The unit's sandbox as systemd rates it (offline: no systemd needs to run here).
if command -v systemd-analyze >/dev/null; then
  SCORE=$(systemd-analyze security --offline=yes "$UNIT" 2>/dev/null |
    sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
  echo "systemd-analyze security: $SCORE"
  [ -n "$SCORE" ] || fail "systemd-analyze gave no rating"
  awk -v s="$SCORE" 'BEGIN { exit !(s <= 2.0) }' || fail "unit rates $SCORE, above 2.0"
fi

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
for f in ./usr/bin/riz-service ./usr/bin/riz-keygen ./usr/lib/systemd/system/riz-service.service; do
  grep -qF "$f" <<<"$SERVICE_FILES" || fail "service package lacks $f"
done
grep -q 'dev-service' <<<"$SERVICE_FILES" && fail "service package carries the development key"
mkdir "$WORK/control"
dpkg-deb --control "$SERVICE_DEB" "$WORK/control"
grep -q 'adduser --system' "$WORK/control/postinst" || fail "service package makes no user"
grep -q 'riz-keygen --key' "$WORK/control/postinst" || fail "service package makes no key pair"
grep -q '@RIZ_DEV_KEY_SHA256@' "$WORK/control/postinst" && fail "postinst template not filled"
grep -q "$(sha256sum <"$(dirname "$0")/../../keys/dev-service.key" | cut -d' ' -f1)" \
  "$WORK/control/postinst" || fail "postinst does not know the development key to replace"
sh -n "$WORK/control/postinst" && sh -n "$WORK/control/prerm" && sh -n "$WORK/control/postrm"
echo "packages: ok"
