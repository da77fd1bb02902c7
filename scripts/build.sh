#!/usr/bin/env bash
# Configures (once) and builds the program, its tests, tools and benchmarks in ./build.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
if ! cmake --build "$BUILD_DIR" -- --quiet; then
  # A build tree that predates new Qt classes can keep stale moc results; regenerate them once.
  echo "Build failed; regenerating moc files and trying again" >&2
  rm -rf "$BUILD_DIR"/src/lumivanta_*_autogen
  cmake -S . -B "$BUILD_DIR" >/dev/null
  cmake --build "$BUILD_DIR" -- --quiet
fi
