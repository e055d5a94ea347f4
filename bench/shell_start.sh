#!/usr/bin/env bash
# Runs bench_shell_start inside a virtual X server with a minimal notification area, against a
# riz-service of the same build on a loopback port (the window's refresh and home page reach
# it, as a user's reach the real service).
#   bench/shell_start.sh BUILD_DIR [RUNS] [OTHER_CLIENT]   (OTHER_CLIENT: an earlier build beside)
set -euo pipefail
B=$(cd "${1:?build folder}" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)
RUNS=${2:-5}
OTHER=${3:-}
WORK=$(mktemp -d /tmp/riz-bench-service-XXXXXX)
"$B/service/riz-service" --listen 127.0.0.1:0 --db "$WORK/service.sqlite" \
  --key "$ROOT/keys/dev-service.key" --seed >"$WORK/service.out" 2>&1 &
SERVICE=$!
trap 'kill $SERVICE 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$WORK"' EXIT
ADDRESS=""
for _ in $(seq 50); do
  ADDRESS=$(grep -oE '127\.0\.0\.1:[0-9]+' "$WORK/service.out" | head -n1 || true)
  [ -n "$ADDRESS" ] && break
  sleep 0.1
done
[ -n "$ADDRESS" ] || { echo "riz-service did not start" >&2; exit 1; }
export RIZ_BENCH_SERVICE_PORT=${ADDRESS##*:} RIZ_BENCH_SERVICE_DB="$WORK/service.sqlite"
export QT_QPA_PLATFORM=xcb
xvfb-run -a -s "-screen 0 1024x768x24" bash -c "
  '$B/bench/shell_tray_host' >/dev/null &
  HOST=\$!
  sleep 1
  '$B/bench/bench_shell_start' '$B/shell/riz-avivaze' '$B/bench/shell_empty_tray' $RUNS '$OTHER'
  RC=\$?
  kill \$HOST
  exit \$RC"
