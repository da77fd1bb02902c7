#!/usr/bin/env bash
# Installs what is missing, builds, and starts Lumivanta Captioning. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec "${BUILD_DIR:-build}/src/app/lumivanta-captioning" "$@"
