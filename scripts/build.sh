#!/usr/bin/env bash
# Configures and builds the program, its tests, tools and benchmarks in ./build.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
# Options given after the script's name are used when the folder is first configured.
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
else
  cmake -S . -B "$BUILD_DIR" >/dev/null
fi
# With Ninja, moc is not re-run when a header with a Qt class joins a target after the first
# build: its dependency list only names the headers it saw before. When CMake has rewritten a
# target's moc settings since moc last ran, make moc run again.
for info in "$BUILD_DIR"/src/CMakeFiles/*_autogen.dir/AutogenInfo.json; do
  [ -f "$info" ] || continue
  stamp="$BUILD_DIR/src/$(basename "$(dirname "$info")" .dir)/timestamp"
  if [ -f "$stamp" ] && [ "$info" -nt "$stamp" ]; then rm -f "$stamp"; fi
done
cmake --build "$BUILD_DIR" -- --quiet
