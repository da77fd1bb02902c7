#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then builds the program and its tests
# with AddressSanitizer and UndefinedBehaviorSanitizer and runs them again (see
# scripts/sanitize-test.sh; LUMIVANTA_SANITIZERS=0 leaves that out). Exits non-zero when a test
# fails in either run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
status=0
(cd "${BUILD_DIR:-build}" && ctest --output-on-failure -j2 "$@") || status=$?
if [ "${LUMIVANTA_SANITIZERS:-1}" != 0 ]; then
  bash scripts/sanitize-test.sh "$@" || status=1
fi
exit $status
