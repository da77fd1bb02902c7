#!/usr/bin/env bash
# Builds the program, its tests and tools once more with AddressSanitizer and
# UndefinedBehaviorSanitizer (in ./build-asan) and runs the test suite there; exits non-zero
# when a test fails or a sanitizer reports a fault. The package test is left to the plain run:
# it installs the plain build's package.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${ASAN_BUILD_DIR:-build-asan}
# -O1 with line tables only: quicker to build than the plain build, and reports still name the
# file and line.
BUILD_DIR=$BUILD_DIR bash scripts/build.sh -DLUMIVANTA_SANITIZE=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
# A report ends the process with an error, so the test fails. Leak checking is left to the fuzz
# runs (scripts/fuzz.sh, every input) and the soak run (scripts/soak.sh, resident memory over
# hours): at the exit of a test process, objects Qt, GStreamer and PulseAudio keep for the whole
# process are reported as leaks through stacks too short to tell them from ours.
export ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:strict_string_checks=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
cd "$BUILD_DIR"
ctest --output-on-failure -j2 -LE package "$@"
