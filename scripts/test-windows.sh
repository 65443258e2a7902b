#!/usr/bin/env bash
# The Windows build and its tests: cross-builds the non-window code and a console test program
# with mingw-w64, compiles the resource script, and runs the program under Wine in a private
# prefix. A Linux pseudo-terminal, held by a small helper on this side, stands in for the device
# behind COM7 of that prefix. Needs no display and leaves HOME alone; exits non-zero on failure.
#
#   scripts/test-windows.sh            (build dir: build-win; VESKA_WIN_BUILD overrides it)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VESKA_WIN_BUILD:-$root/build-win}
jobs=${JOBS:-2}

step() { printf '\n---- %s\n' "$*"; }
fail() { printf 'test-windows: %s\n' "$*" >&2; exit 1; }

# Debian keeps wine64 and wineserver off PATH.
export PATH="/usr/lib/wine:/usr/lib/wine64:$PATH"
command -v wine64 >/dev/null || fail "wine64 not found (scripts/setup.sh installs it)"
command -v wineserver >/dev/null || fail "wineserver not found"
command -v x86_64-w64-mingw32-g++-posix >/dev/null || fail "mingw-w64 not found (scripts/setup.sh installs it)"

step "cross build"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESKA_BUILD_APP=OFF -DVESKA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target veska_windows_tests -j"$jobs"

step "far end of the line (host build)"
g++ -std=c++20 -O1 -pthread -I"$root/tests/support" -I"$root/tests/support/win32" \
  "$root/tests/support/win32/far_end_server.cpp" "$root/tests/support/pty_pair.cpp" -o "$build/far_end_server"

run=$(mktemp -d "$build/run.XXXXXX")
far_end_pid=
export WINEPREFIX="$run/prefix" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installers, no display: nothing here draws a window.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  if [[ -n $far_end_pid ]]; then kill "$far_end_pid" 2>/dev/null || true; wait "$far_end_pid" 2>/dev/null || true; fi
  if [[ -d $WINEPREFIX ]]; then wineserver -k 2>/dev/null || true; timeout 30 wineserver -w 2>/dev/null || true; fi
  rm -rf "$run"
}
trap cleanup EXIT

step "resource script"
rc="$root/app/win32/veskasend.rc"
if [[ -f $rc ]]; then
  x86_64-w64-mingw32-windres -I"$root/app/win32" -i "$rc" -O res -o "$run/veskasend.res"
  listing=$(x86_64-w64-mingw32-windres -i "$run/veskasend.res" -O rc)
  icons=$(grep -c '/\* RT_ICON \*/' <<<"$listing" || true)
  [[ $icons -eq 5 ]] || fail "the resource script gives $icons icon pictures, not 5"
  grep -q '^1 VERSIONINFO' <<<"$listing" || fail "the resource script has no VERSIONINFO"
  grep -q '/\* RT_MANIFEST \*/' <<<"$listing" || fail "the resource script has no manifest"
  echo "compiled: 5 icon pictures, VERSIONINFO, manifest"
else
  echo "NOT TESTED: $rc is missing"
fi

step "Wine prefix"
timeout 300 wine64 wineboot --init >"$run/wineboot.log" 2>&1 </dev/null || fail "wineboot failed: $(tail -5 "$run/wineboot.log")"
# COM7 leads to a link that the far end points at its current pseudo-terminal; Wine opens the
# link anew at every CreateFile. Ports registered here are listed in SERIALCOMM after a restart.
ln -s /dev/null "$run/com7"
registered=(COM7 COM10 COM2)
wine64 reg add 'HKLM\Software\Wine\Ports' /v COM7 /t REG_SZ /d "$run/com7" /f >/dev/null 2>&1
wine64 reg add 'HKLM\Software\Wine\Ports' /v COM10 /t REG_SZ /d /dev/null /f >/dev/null 2>&1
wine64 reg add 'HKLM\Software\Wine\Ports' /v COM2 /t REG_SZ /d /dev/null /f >/dev/null 2>&1
wineserver -k
timeout 60 wineserver -w || true
# The server logs to a file: it prints its object table whenever a tty it has open hangs up,
# which the far end's pseudo-terminals do at every fresh line.
wineserver -p >"$run/wineserver.log" 2>&1 </dev/null
# Also starts the prefix's services, whose output is a file: they outlive every later wine64.
wine64 reg query 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' >"$run/serialcomm.txt" 2>&1 </dev/null || true
tr -d '\r' <"$run/serialcomm.txt"

step "tests under Wine"
"$build/far_end_server" "$run/com7" "$run/far_end.port" >"$run/far_end.log" 2>&1 &
far_end_pid=$!
for _ in $(seq 100); do [[ -s $run/far_end.port ]] && break; sleep 0.1; done
[[ -s $run/far_end.port ]] || fail "the far end did not start: $(cat "$run/far_end.log")"
export VESKA_FAR_END=$(cat "$run/far_end.port") VESKA_TEST_PORT=COM7
export VESKA_REGISTERED_PORTS=$(IFS=,; echo "${registered[*]}")
ctest --test-dir "$build" --output-on-failure </dev/null
