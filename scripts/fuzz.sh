#!/usr/bin/env bash
# Fuzzes the readers of outside input with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer (clang, in its own build folder build-fuzz).
#   bash scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
# Each target starts from its corpus in fuzz/corpus/<target>; what it learns is merged back
# there (minimised), and any input that fails is written to build-fuzz/findings/<target>/.
# Targets: lvc otp osc artnet remote usbdmx replies subtitles textimport emg ctf spreadsheet settings
# notetaker streamcast viewer signcodes srtdiff (all by default).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-60}
shift || true
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(lvc otp osc artnet remote usbdmx replies subtitles textimport emg ctf spreadsheet settings notetaker streamcast viewer signcodes srtdiff)
bash scripts/install-deps.sh
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
if [ ! -f "$BUILD/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVANTA_FUZZ=ON >/dev/null
fi
cmake --build "$BUILD" --target "${TARGETS[@]/#/fuzz_}" -- --quiet
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for t in "${TARGETS[@]}"; do
  corpus=fuzz/corpus/$t
  work=$BUILD/corpus/$t
  findings=$BUILD/findings/$t
  mkdir -p "$corpus" "$work" "$findings"
  echo "== $t: ${SECONDS_PER_TARGET}s"
  # New inputs go to a scratch corpus; the seeds and earlier finds are read from the kept one.
  if ! "$BUILD/fuzz/fuzz_$t" -max_total_time="$SECONDS_PER_TARGET" -max_len=65536 -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$corpus" \
      2>"$BUILD/fuzz-$t.log"; then
    echo "   FINDING: see $findings/ and $BUILD/fuzz-$t.log"
    status=1
  fi
  grep -E "stat::number_of_executed_units|cov:" "$BUILD/fuzz-$t.log" | tail -2 | sed 's/^/   /'
  # Keep a minimised corpus in the repository.
  "$BUILD/fuzz/fuzz_$t" -merge=1 -max_len=65536 "$corpus" "$work" >/dev/null 2>&1 || true
done
exit $status
