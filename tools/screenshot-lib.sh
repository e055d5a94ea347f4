# Shared steps of the screenshot scripts; sourced, not run. The caller sets BUILD_DIR and ROOT.
#   riz_shots_workdir          a private work folder in WORK, removed with every started process
#                              (PIDS) when the script ends
#   riz_start_service          riz-service on a free loopback port (PORT) with the program's
#                              RIZAvivaze.ini in WORK pointed at it
#   riz_window PATTERN         waits for a visible window whose title matches, activates it and
#                              prints its id
#   riz_register_user          types a new user into the new-user dialog of a first start and
#                              skips the optional data
#   riz_decline_welcome        after a first registration: the welcome-credits dialog closed
#                              and its question ("not now?") confirmed

riz_shots_workdir() {
  WORK=$(mktemp -d /tmp/riz-screenshot-XXXXXX)
  chmod 700 "$WORK"
  PIDS=()
  trap riz_shots_cleanup EXIT
}

riz_shots_cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}

riz_start_service() {
  "$BUILD_DIR/service/riz-service" --listen 127.0.0.1:0 --db "$WORK/service.sqlite" \
    --key "$ROOT/keys/dev-service.key" --seed >"$WORK/service.out" 2>&1 &
  PIDS+=($!)
  local address=""
  for _ in $(seq 50); do
    address=$(grep -oE '127\.0\.0\.1:[0-9]+' "$WORK/service.out" | head -n1 || true)
    [ -n "$address" ] && break
    sleep 0.1
  done
  [ -n "$address" ] || { echo "riz-service did not start" >&2; exit 1; }
  PORT=${address##*:}
  cat >"$WORK/RIZAvivaze.ini" <<INI
[servers]
sServerList=127.0.0.1*;

[internet]
iHttpPort=$PORT

[web-servers]
sWebsiteHome=http://127.0.0.1:$PORT/
sClientSiteHome=http://127.0.0.1:$PORT/riz-avivaze/client-sites/home.html
sClientSiteHelp=http://127.0.0.1:$PORT/riz-avivaze/client-sites/help.html
sClientSiteSupport=http://127.0.0.1:$PORT/riz-avivaze/client-sites/support.html
INI
  chmod 600 "$WORK/RIZAvivaze.ini"
}

# The client's environment on the virtual desktop: the browser without its sandbox when run as
# root (it refuses to start otherwise), the work folder as the program folder, the X platform.
riz_client_env() {
  if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --no-sandbox"
  fi
  export RIZ_AVIVAZE_HOME="$WORK" QT_QPA_PLATFORM=xcb
}

# Starts the client in that environment, in the background, its output in client.out; the
# arguments are further environment settings for it (LANG=de_DE.UTF-8 ...). CLIENT is its pid.
riz_start_client() {
  riz_client_env
  env "$@" "$BUILD_DIR/shell/riz-avivaze" >"$WORK/client.out" 2>&1 &
  CLIENT=$!
  PIDS+=($CLIENT)
}

riz_window() {
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n1 || true)
    [ -n "$id" ] && break
    sleep 0.2
  done
  [ -n "$id" ] || { echo "no window '$1'" >&2; cat "$WORK/client.out" >&2; exit 1; }
  xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
  echo "$id"
}

riz_register_user() {
  riz_window '^Parvion RIZ Avivaze$' >/dev/null
  sleep 1
  # The address field has the focus; the fields follow in tab order.
  xdotool type --delay 20 "lena.schmidt@example.de"
  xdotool key Tab; xdotool type --delay 20 "Sonne2026"
  xdotool key Tab; xdotool type --delay 20 "Sonne2026"
  xdotool key Tab Tab; xdotool type --delay 20 "Lena"
  xdotool key Tab; xdotool type --delay 20 "Schmidt"
  xdotool key Return
  riz_window '^Information$' >/dev/null
  xdotool key Return
  sleep 1
  # "Abbrechen" on the optional page ends the dialog with the registration kept.
  xdotool key Escape
}

riz_decline_welcome() {
  riz_window '^Willkommen beim' >/dev/null
  sleep 0.5
  xdotool key Escape
  riz_window '^Bestätigung$' >/dev/null
  xdotool key j # "Ja": a question's default is the answer that loses nothing
  sleep 1
}
