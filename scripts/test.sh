#!/usr/bin/env bash
# Sets up and builds the project, then runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# One layout for every source (scripts/format.sh lays the tree out).
bash scripts/format.sh --check
BUILD_DIR=${BUILD_DIR:-build}
# No display is needed: the test programs default to SDL's dummy drivers, and
# the tests that want a real window start an Xvfb of their own.
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# The tests that type into a real X window, and those that hold the sound
# output to the wall clock, run on their own after the rest, so a busy machine
# does not starve them.
ON_THEIR_OWN='^([A-Za-z]+/)?(XWindow[A-Za-z]*|DialogView|SettingsSheetView|CommandsOnXvfb|BeepInBasic|SoundOut)\.'
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" --timeout 600 -E "$ON_THEIR_OWN"
ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 600 -R "$ON_THEIR_OWN"
# The sound library's thread tests once more under ThreadSanitizer, in a
# build folder of their own that holds only what they need.
TSAN_DIR=${TSAN_BUILD_DIR:-build-tsan}
cmake -S . -B "$TSAN_DIR" -DVANTOR_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$TSAN_DIR" -j"$(nproc)" --target sound_thread_tests
TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" \
  ctest --test-dir "$TSAN_DIR" --output-on-failure --timeout 600 -R '^GsThreads\.'

# The sanitizer suite and the short fuzz pass, in one clang build with
# AddressSanitizer and UndefinedBehaviorSanitizer (every report fatal, leaks
# checked at exit) that also holds the fuzz targets. The tests that drive a
# real X window skip themselves here (VANTOR_TESTS_NO_X): Mesa's software GL
# driver under Xvfb leaks and is unloaded before the leak check (so not even
# a suppression can name it), and their screen comparisons expect a release
# build's speed.
SAN_DIR=${SAN_DIR:-build-sanitize}
CC=clang CXX=clang++ cmake -S . -B "$SAN_DIR" -DVANTOR_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$SAN_DIR" -j"$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
export VANTOR_TESTS_NO_X=1
ctest --test-dir "$SAN_DIR" --output-on-failure -j"$(nproc)" --timeout 600 -E "$ON_THEIR_OWN"
ctest --test-dir "$SAN_DIR" --output-on-failure --timeout 600 -R "$ON_THEIR_OWN"
unset VANTOR_TESTS_NO_X
# Every fuzz target for a short fixed time on its seed corpus and the inputs
# that once found a fault.
bash scripts/fuzz.sh -b "$SAN_DIR" -t "${FUZZ_SECONDS:-15}"
