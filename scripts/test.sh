#!/usr/bin/env bash
# Builds everything and runs every test, step by step:
#
#   unit      the full suite (preset "default"): libraries, Qt front end, benchmarks built, the
#             Debian package's test
#   asan      the Qt-free libraries' tests under AddressSanitizer + UndefinedBehaviorSanitizer
#   tsan      the same under ThreadSanitizer
#   qt_tsan   the Qt program's transfer tests under ThreadSanitizer (the watcher's hand-over to
#             the window's thread is a mutex-guarded queue and an eventfd, which it sees)
#   fuzz      a 30-second fuzzing run of the installer decoding
#   windows   the Windows cross build and its tests under Wine (scripts/test-windows.sh)
#   qemu      the serial layer on a real UART driver in a QEMU guest (scripts/test-qemu.sh)
#   release   two releases under different time zones and umasks are byte-identical, and the
#             Debian source package builds lintian-clean and passes debian/tests
#             (scripts/test-release.sh)
#   format    every C++ file laid out as .clang-format says (scripts/check-format.sh)
#
#   bash scripts/test.sh [step...]      (no step: all of them, in this order)
#
# Every step runs even when an earlier one failed; a summary names each step's result, and the
# exit status is non-zero when any failed. A new step is a function step_<name> below and its
# name in all_steps, with its packages in scripts/setup.sh under the same name.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${JOBS:-$(nproc)}
all_steps=(unit asan tsan qt_tsan fuzz windows qemu release format)

# Each step runs in a subshell with errexit: its first failing command ends it, and only it.
step_unit() {
  cmake --preset default >/dev/null
  cmake --build --preset default -j"$jobs"
  ctest --preset default -j"$jobs"
}
step_asan() {
  cmake --preset asan >/dev/null
  cmake --build --preset asan -j"$jobs"
  ctest --preset asan -j"$jobs"
}
step_tsan() {
  cmake --preset tsan >/dev/null
  cmake --build --preset tsan -j"$jobs"
  ctest --preset tsan -j"$jobs"
}
step_qt_tsan() {
  cmake --preset qt-tsan >/dev/null
  cmake --build --preset qt-tsan -j"$jobs"
  QT_QPA_PLATFORM=offscreen TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    "$root/build-tsan-qt/tests/app/qt/qt_transfer_test"
}
step_fuzz() { bash "$root/scripts/fuzz.sh" 30; }
step_windows() { bash "$root/scripts/test-windows.sh"; }
step_qemu() { bash "$root/scripts/test-qemu.sh"; }
step_release() { bash "$root/scripts/test-release.sh"; }
step_format() { bash "$root/scripts/check-format.sh"; }

steps=("$@")
((${#steps[@]} > 0)) || steps=("${all_steps[@]}")
for s in "${steps[@]}"; do
  declare -F "step_$s" >/dev/null || { echo "test: no step '$s' (steps: ${all_steps[*]})" >&2; exit 2; }
done

bash "$root/scripts/setup.sh" "${steps[@]}" || { echo "test: setup failed" >&2; exit 1; }
cd "$root"

results=()
failed=0
for s in "${steps[@]}"; do
  printf '\n==== %s\n' "$s"
  start=$SECONDS
  (set -e; "step_$s")
  status=$?
  took=$((SECONDS - start))
  if ((status == 0)); then
    results+=("passed  $s (${took} s)")
  else
    results+=("FAILED  $s (exit status $status, ${took} s)")
    failed=$((failed + 1))
  fi
done

printf '\n==== summary\n'
printf '%s\n' "${results[@]}"
if ((failed > 0)); then
  echo "test: $failed of ${#steps[@]} steps failed"
  exit 1
fi
echo "test: all ${#steps[@]} steps passed"
