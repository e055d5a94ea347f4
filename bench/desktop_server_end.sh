#!/usr/bin/env bash
# The exit status of riz-avivaze when its display server ends under it, as at a logout that
# ends the compositor before its programs: RUNS runs (10 unless told) on each desktop of
# tools/desktop.sh (Xvfb with openbox, GNOME Shell, KWin with plasmashell). The program runs in
# a fresh folder (its first dialog is up, "popup" asks for the window) and the server is ended
# with SIGTERM after WAIT seconds (8 unless told). Prints a table.
#   bench/desktop_server_end.sh BUILD_DIR [RUNS] [WAIT]
set -euo pipefail
BUILD=$(cd "${1:?usage: $0 BUILD_DIR [RUNS] [WAIT]}" && pwd)
RUNS=${2:-10}
WAIT=${3:-8}
cd "$(dirname "$0")/.."
echo "| desktop | way of ending | runs | exit statuses |"
echo "|---|---|---|---|"
for mode in x11 gnome kde; do
  arg=()
  [ "$mode" = x11 ] || arg=("--$mode")
  statuses=()
  for _ in $(seq "$RUNS"); do
    home=$(mktemp -d /tmp/riz-server-end-XXXXXX)
    out=$(RIZ_DESKTOP_KEYRING=0 tools/desktop.sh "${arg[@]}" sh -c '
      RIZ_AVIVAZE_HOME="$1" QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox "$2" popup >"$1/out" 2>&1 &
      p=$!
      sleep "$3"
      kill "$RIZ_DESKTOP_SERVER_PID"
      s=0
      wait "$p" || s=$?
      echo "status $s"' sh "$home" "$BUILD/shell/riz-avivaze" "$WAIT" 2>/dev/null || true)
    s=$(printf '%s\n' "$out" | sed -n 's/^status //p' | tail -n1)
    # A shell reports a signal's end as 128 + its number.
    if [ -n "$s" ] && [ "$s" -gt 128 ]; then s="SIG$(kill -l $((s - 128)))"; fi
    statuses+=("${s:-none}")
    rm -rf "$home"
  done
  summary=$(printf '%s\n' "${statuses[@]}" | sort | uniq -c | awk '{printf "%s%s x %s", sep, $1, $2; sep=", "}')
  case $mode in
    x11) name="Xvfb+openbox+trayer" ;;
    gnome) name="GNOME Shell" ;;
    kde) name="KWin+plasmashell" ;;
  esac
  echo "| $name | display server ends | $RUNS | $summary |"
done
