#!/usr/bin/env bash
# Builds everything and runs every test: the full suite, the library without Qt under
# AddressSanitizer+UndefinedBehaviorSanitizer and under ThreadSanitizer, the Qt transfer tests
# under ThreadSanitizer, a short fuzzing run, and the Windows build under Wine.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
bash "$root/scripts/setup.sh"

step() { printf '\n==== %s\n' "$*"; }

step "build and test (all)"
cmake -S "$root" -B "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build-test" -j"$jobs"
ctest --test-dir "$root/build-test" --output-on-failure -j"$jobs"

sanitized() {
  local name=$1 flags=$2
  step "library tests under $name"
  cmake -S "$root" -B "$root/build-$name" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVESKA_BUILD_APP=OFF -DVESKA_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$flags -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
  cmake --build "$root/build-$name" -j"$jobs"
  ctest --test-dir "$root/build-$name" --output-on-failure -j"$jobs"
}
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
sanitized asan "-fsanitize=address,undefined -fno-sanitize-recover=all"
sanitized tsan "-fsanitize=thread"

# The Qt program's transfers, whose port watcher hands its events to the window's thread: the
# hand-over is a mutex-guarded queue and an eventfd, which the thread checker sees.
step "Qt transfer tests under ThreadSanitizer"
cmake -S "$root" -B "$root/build-tsan-qt" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVESKA_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$root/build-tsan-qt" -j"$jobs" --target qt_transfer_test
QT_QPA_PLATFORM=offscreen "$root/build-tsan-qt/tests/app/qt/qt_transfer_test"

if [[ -x "$root/scripts/fuzz.sh" ]]; then
  step "fuzzing the installer decoding"
  bash "$root/scripts/fuzz.sh" 30
fi

if [[ -x "$root/scripts/test-windows.sh" ]]; then
  step "Windows build under Wine"
  bash "$root/scripts/test-windows.sh"
fi
