#!/usr/bin/env bash
# Runs every fuzz target for the same time each, on a copy of its seed corpus, and prints a
# table of the runs (target, minutes, executions, findings).
#
#   fuzz/run-all.sh [-m MINUTES] [-j PARALLEL] [-o OUT_DIR] [-b BUILD_DIR] [TARGET ...]
#
# MINUTES per target (default 20), PARALLEL targets at once (default 1), each under nice 19.
# The targets are built with the "fuzz" preset (clang) first when BUILD_DIR is build-fuzz (the
# default). OUT_DIR (default /tmp/riz-fuzz-<date>) keeps per target its log, the grown corpus
# and the findings (crash-*, timeout-*, oom-*, leak-*), each an input that reproduces it:
#   build-fuzz/fuzz/TARGET OUT_DIR/TARGET/crash-...
# A run over the time limit of fuzz/fuzzlimits.cpp (10 s an input) counts as a finding.
# Inputs worth keeping go into fuzz/corpus/TARGET/ by hand (fuzz/corpus/README.md).
# Exit status 1 when a target had a finding.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
MINUTES=20
PARALLEL=1
OUT=/tmp/riz-fuzz-$(date +%Y%m%d-%H%M%S)
BUILD=$ROOT/build-fuzz
while getopts "m:j:o:b:h" opt; do
  case $opt in
    m) MINUTES=$OPTARG ;;
    j) PARALLEL=$OPTARG ;;
    o) OUT=$OPTARG ;;
    b) BUILD=$OPTARG ;;
    *) sed -n '2,16p' "$0"; exit 64 ;;
  esac
done
shift $((OPTIND - 1))

ALL=$(sed -n 's/^riz_add_fuzz(\(fuzz_[a-z_]*\).*/\1/p' "$ROOT"/fuzz/CMakeLists.txt "$ROOT"/fuzz/*.cmake | sort -u)
TARGETS=${*:-$ALL}
if [ "$BUILD" = "$ROOT/build-fuzz" ]; then
  [ -f "$BUILD/build.ninja" ] || (cd "$ROOT" && cmake --preset fuzz >/dev/null)
  # shellcheck disable=SC2086
  nice -n 19 cmake --build "$BUILD" -j2 --target $TARGETS >/dev/null
fi
mkdir -p "$OUT"
SECONDS_EACH=$((MINUTES * 60))

run_one() {
  local t=$1 dir=$OUT/$1
  mkdir -p "$dir/corpus"
  if [ -d "$ROOT/fuzz/corpus/$t" ]; then
    cp -r "$ROOT/fuzz/corpus/$t/." "$dir/corpus/"
  fi
  # The finding's input is written to the artifact prefix; -fork would hide the timeouts'
  # inputs, so each target runs as one process.
  local start=$SECONDS
  (cd "$dir" && nice -n 19 "$BUILD/fuzz/$t" -max_total_time="$SECONDS_EACH" \
    -print_final_stats=1 -artifact_prefix="$dir/" "$dir/corpus" >"$dir/log.txt" 2>&1) || true
  echo $((SECONDS - start)) >"$dir/seconds"
}

running=0
for t in $TARGETS; do
  if [ ! -x "$BUILD/fuzz/$t" ]; then
    echo "no such target: $t" >&2
    exit 64
  fi
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$PARALLEL" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

found=0
printf '| target | minutes | executions | corpus | findings |\n|---|---|---|---|---|\n'
for t in $TARGETS; do
  dir=$OUT/$t
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log.txt" | tail -1)
  time=$(cat "$dir/seconds")
  findings=$(find "$dir" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'timeout-*' -o \
    -name 'oom-*' -o -name 'leak-*' \) -printf '%f ' | sed 's/ $//')
  corpus=$(find "$dir/corpus" -type f | wc -l)
  minutes=$(awk -v s="$time" 'BEGIN { printf "%.1f", s / 60 }')
  printf '| %s | %s | %s | %s | %s |\n' "$t" "$minutes" "${execs:-?}" "$corpus" "${findings:-none}"
  [ -n "$findings" ] && found=1
done
echo "logs, corpora and findings: $OUT"
exit $found
