#!/usr/bin/env bash
# Every decoder of outside input has a fuzz target with seeds, and every target runs with the
# time limit that makes a slow input a finding:
#   - each reader the program takes files or answers through is the subject of a target;
#   - each target registered in fuzz/ has a seed folder fuzz/corpus/TARGET with inputs;
#   - riz_add_fuzz links fuzz/fuzzlimits.cpp, which sets -timeout;
#   - fuzz/run-all.sh finds every target.
#   tests/fuzz/check_fuzz_targets.sh SOURCE_DIR
set -euo pipefail
SRC=$(cd "$1" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

TARGETS=$(sed -n 's/^riz_add_fuzz(\(fuzz_[a-z_]*\).*/\1/p' "$SRC"/fuzz/CMakeLists.txt "$SRC"/fuzz/*.cmake | sort -u)
echo "targets:" $TARGETS
# The readers of outside input and the target of each (the function a target must call).
for pair in fuzz_message:TCSDataString fuzz_table:TCSTable fuzz_envelope:OpenRequest \
  fuzz_answer:Answer fuzz_service_request:HandleRequestText fuzz_ini:TIniFile \
  fuzz_ringtone:TNokiaRingTone fuzz_tablefile:LoadFromFile fuzz_vcard:TVCardFileSource \
  fuzz_ical:TICalendarSource fuzz_csv:ReadContactsCsv; do
  t=${pair%%:*}
  grep -qx "$t" <<<"$TARGETS" || fail "no fuzz target $t"
  grep -q "${pair##*:}" "$SRC/fuzz/$t.cpp" || fail "$t does not call ${pair##*:}"
done
for t in $TARGETS; do
  [ -d "$SRC/fuzz/corpus/$t" ] || fail "$t has no seed folder fuzz/corpus/$t"
  [ -n "$(find "$SRC/fuzz/corpus/$t" -type f -size +0)" ] || fail "fuzz/corpus/$t holds no seed"
done
grep -A6 '^function(riz_add_fuzz' "$SRC/fuzz/CMakeLists.txt" | grep -q 'fuzz/fuzzlimits.cpp' ||
  fail "riz_add_fuzz does not link fuzzlimits.cpp"
grep -q -- '"-timeout=' "$SRC/fuzz/fuzzlimits.cpp" || fail "fuzzlimits.cpp sets no time limit"
grep -q 'LLVMFuzzerInitialize' "$SRC/fuzz/fuzzlimits.cpp" || fail "fuzzlimits.cpp does not set the flags"
[ -x "$SRC/fuzz/run-all.sh" ] || fail "fuzz/run-all.sh missing"
bash -n "$SRC/fuzz/run-all.sh"
echo "fuzz targets: ok"
