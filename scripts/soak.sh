#!/usr/bin/env bash
# Soak run (not part of the test command): the built program under a virtual X display, inside
# a private network namespace, with 64 outputs received by peers on loopback and a lighting
# desk sending Art-Net at 44 frames a second that steps one cue a second. Reports the program's
# resident memory over time and every lost, repeated or out-of-order line, and exits non-zero
# when a cue was lost or the memory grew by more than 5 % after the warm-up.
#
#   scripts/soak.sh [--minutes N] [--warmup-minutes N] [--lines N] [--rate HZ] [--json FILE]
#
# --minutes defaults to 60 (give 1440 for a day on a show PC). Everything the run writes (the
# program's settings, log and output, the script, the output configuration, the figures as JSON)
# stays in build/soak/<date-time>/. The run is niced: it shares the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
APP="$BUILD_DIR/src/app/lumivanta-captioning"

for tool in xvfb-run unshare ip; do
  command -v "$tool" >/dev/null || { echo "soak: $tool is missing (scripts/install-deps.sh)" >&2; exit 2; }
done
/usr/bin/python3 -c 'import websockets' 2>/dev/null ||
  { echo "soak: python3-websockets is missing (scripts/install-deps.sh)" >&2; exit 2; }

if [ "${SOAK_SKIP_BUILD:-0}" != 1 ]; then
  [ -f "$BUILD_DIR/build.ninja" ] || bash scripts/build.sh
  cmake --build "$BUILD_DIR" --target lumivanta-captioning -- --quiet
fi
[ -x "$APP" ] || { echo "soak: $APP not built" >&2; exit 2; }

WORK="$PWD/$BUILD_DIR/soak/$(date -u +%Y%m%d-%H%M%S)"
mkdir -p "$WORK"
echo "soak: working folder $WORK"
want_json=1
for arg in "$@"; do [ "$arg" = --json ] && want_json=0; done
extra=()
[ "$want_json" = 1 ] && extra=(--json "$WORK/report.json")

set +e
nice -n 10 bash tests/in-netns.sh /usr/bin/python3 -u tools/soak/soak.py \
  --app "$PWD/$APP" --workdir "$WORK" "${extra[@]}" "$@" 2>&1 | tee "$WORK/soak-output.txt"
rc=${PIPESTATUS[0]}
set -e
exit "$rc"
