#!/usr/bin/env bash
# Installs what is missing, builds the program and makes its Debian package in ./build; prints
# the package's path. Install it with: sudo apt install ./build/lumivanta-captioning_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD_DIR" --target lumivanta-captioning -- --quiet
cd "$BUILD_DIR"
rm -f lumivanta-captioning_*.deb
cpack --config CPackConfig.cmake -B "$PWD" >/dev/null
ls "$PWD"/lumivanta-captioning_*.deb
