#!/usr/bin/env bash
# The Windows build and its tests: cross-builds veskasend.exe, veskasend-cli.exe, its front-end
# tests, the console test program of the serial and transfer layers and the benchmark with
# mingw-w64, packs the ZIP, checks the resources and that the programs need no DLL of the
# compiler, and runs the tests under Wine in a private prefix on a virtual display
# (scripts/wine-prefix.sh). A Linux
# pseudo-terminal, held by a small helper on this side, stands in for the device behind COM7.
# The code-page tests run under code pages 1252, 932 and 65001 (tests/win32_tests.cmake says
# how). The layout tests run again on a screen of 144 dots per inch. Leaves HOME alone; exits
# non-zero on failure.
#
#   scripts/test-windows.sh            (build dir: build-win; VESKA_WIN_BUILD overrides it)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VESKA_WIN_BUILD:-$root/build-win}
jobs=${JOBS:-2}

step() { printf '\n---- %s\n' "$*"; }
fail() { printf 'test-windows: %s\n' "$*" >&2; exit 1; }

source "$root/scripts/wine-prefix.sh"
wine_hide_host_serial_ports "$@"
command -v x86_64-w64-mingw32-g++-posix >/dev/null || fail "mingw-w64 not found (scripts/setup.sh installs it)"

step "cross build"
(cd "$root" && cmake --preset win64 -B "$build" >/dev/null)
cmake --build "$build" -j"$jobs"

step "package"
rm -f "$build"/veskasend-*-win64.zip
(cd "$build" && cpack -G ZIP >/dev/null)
zips=("$build"/veskasend-*-win64.zip)
[[ -f ${zips[0]} ]] || fail "cpack made no veskasend-<version>-win64.zip"
zip=${zips[0]}
contents=$(cmake -E tar tf "$zip")
grep -qx 'veskasend.exe' <<<"$contents" || fail "$zip lacks veskasend.exe: $contents"
grep -qx 'veskasend-cli.exe' <<<"$contents" || fail "$zip lacks veskasend-cli.exe: $contents"
grep -qx 'README-windows.txt' <<<"$contents" || fail "$zip lacks README-windows.txt: $contents"
grep -qx 'LICENSE' <<<"$contents" || fail "$zip lacks LICENSE: $contents"
# The Windows reader's text has CR LF line ends throughout and names the version of the ZIP.
version=$(basename "$zip" -win64.zip) && version=${version#veskasend-}
unpacked=$(mktemp -d)
(cd "$unpacked" && cmake -E tar xf "$zip")
readme_lines=$(wc -l <"$unpacked/README-windows.txt")
readme_crlf=$(grep -c $'\r$' "$unpacked/README-windows.txt" || true)
readme_title=$(head -1 "$unpacked/README-windows.txt")
((readme_lines > 0 && readme_crlf == readme_lines)) ||
  fail "README-windows.txt: $readme_crlf of $readme_lines lines end in CR LF"
[[ $readme_title == "veskasend $version for Windows"$'\r' ]] ||
  fail "README-windows.txt begins '$readme_title', not with version $version"
# Statically linked: only the system's own DLLs are imported (the command-line program's port
# listing asks the device installer, setupapi.dll; its remote ports use Winsock, ws2_32.dll).
imports() { x86_64-w64-mingw32-objdump -p "$1" | awk '/DLL Name:/ {print tolower($3)}' | sort -u; }
system_dlls='kernel32\.dll|user32\.dll|gdi32\.dll|msimg32\.dll|advapi32\.dll|ole32\.dll|setupapi\.dll|ws2_32\.dll|msvcrt\.dll|api-ms-win-.*\.dll'
for exe in veskasend.exe veskasend-cli.exe; do
  dlls=$(imports "$unpacked/$exe")
  foreign=$(grep -v -x -E "$system_dlls" <<<"$dlls" || true)
  [[ -z $foreign ]] || fail "$exe needs DLLs a bare Windows lacks: $foreign"
  echo "$exe imports: $(tr '\n' ' ' <<<"$dlls")"
done
rm -rf "$unpacked"
echo "$(basename "$zip"): $(tr '\n' ' ' <<<"$contents")"

step "far end of the line and the modem-line shim (host builds)"
g++ -std=c++20 -O1 -pthread -I"$root/tests/support" -I"$root/tests/support/win32" \
  "$root/tests/support/win32/far_end_server.cpp" "$root/tests/support/pty_pair.cpp" \
  "$root/tests/support/simulated_device.cpp" -o "$build/far_end_server"
# Gives the far end's pseudo-terminals the modem lines Wine asks of a COM port (see the source).
gcc -shared -fPIC -O1 "$root/tests/support/win32/modem_lines_shim.c" -o "$build/modem_lines_shim.so" -ldl

run=$(mktemp -d "$build/run.XXXXXX")
far_end_pid=
cleanup() {
  if [[ -n $far_end_pid ]]; then kill "$far_end_pid" 2>/dev/null || true; wait "$far_end_pid" 2>/dev/null || true; fi
  wine_stop
  rm -rf "$run"
}
trap cleanup EXIT

step "resource script"
x86_64-w64-mingw32-windres -I"$root/app/win32" -I"$build/app/win32" -i "$root/app/win32/veskasend.rc" -O res -o "$run/veskasend.res"
listing=$(x86_64-w64-mingw32-windres -i "$run/veskasend.res" -O rc)
icons=$(grep -c '/\* RT_ICON \*/' <<<"$listing" || true)
[[ $icons -eq 5 ]] || fail "the resource script gives $icons icon pictures, not 5"
grep -q '^1 VERSIONINFO' <<<"$listing" || fail "the resource script has no VERSIONINFO"
# The version the project names, in the file version, its text and the manifest.
grep -q "^ FILEVERSION ${version//./, }\$" <<<"$listing" || fail "the file version is not $version"
grep -q "VALUE \"FileVersion\", \"$version\"" <<<"$listing" || fail "the FileVersion text is not $version"
grep -q "version=\"$version\" processorArchitecture" "$build/app/win32/veskasend.manifest" ||
  fail "the manifest's version is not $version"
grep -q '/\* RT_MANIFEST \*/' <<<"$listing" || fail "the resource script has no manifest"
for bitmap in LEDREDON LEDREDOFF; do
  grep -q "^\"$bitmap\" 2 /\* RT_BITMAP \*/" <<<"$listing" || fail "the resource script has no bitmap $bitmap"
done
grep -q '^100 DIALOGEX' <<<"$listing" || fail "the resource script has no Setup dialog template"
echo "compiled: 5 icon pictures, VERSIONINFO, manifest, LEDREDON, LEDREDOFF, the Setup dialog"

step "Wine prefix and display"
wine_start "$run"
# COM7 leads to a link that the far end points at its current pseudo-terminal; Wine opens the
# link anew at every CreateFile. Ports registered here are listed in SERIALCOMM after a restart.
ln -s /dev/null "$run/com7"
registered=(COM1 COM2 COM3 COM4 COM7 COM10)
wine_reg_add 'HKLM\Software\Wine\Ports' /v COM7 /t REG_SZ /d "$run/com7"
wine_reg_add 'HKLM\Software\Wine\Ports' /v COM10 /t REG_SZ /d /dev/null
wine_restart
wine64 reg query 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' >"$run/serialcomm.txt" 2>&1 </dev/null || true
tr -d '\r' <"$run/serialcomm.txt"
echo "display $DISPLAY"

step "tests under Wine"
"$build/far_end_server" "$run/com7" "$run/far_end.port" >"$run/far_end.log" 2>&1 &
far_end_pid=$!
for _ in $(seq 100); do [[ -s $run/far_end.port ]] && break; sleep 0.1; done
[[ -s $run/far_end.port ]] || fail "the far end did not start: $(cat "$run/far_end.log")"
export VESKA_FAR_END=$(cat "$run/far_end.port") VESKA_TEST_PORT=COM7
export VESKA_REGISTERED_PORTS=$(IFS=,; echo "${registered[*]}")
export LD_PRELOAD="$build/modem_lines_shim.so"
# What each test program counted, from ctest's log.
counts() {
  awk '/^[0-9]+\/[0-9]+ Test: / {name = $3}
       /^\[  (PASSED|SKIPPED|FAILED) +\] [0-9]+ tests?[.,]/ {print "  " name ": " $0}' \
    "$build/Testing/Temporary/LastTest.log"
}
ctest --test-dir "$build" --output-on-failure -LE dpi144 </dev/null
counts

step "layout on a screen of 144 dots per inch"
wine_reg_add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144
ctest --test-dir "$build" --output-on-failure -L dpi144 </dev/null
counts

step "veskasend-cli.exe to remote ports: ser2net on loopback, over Winsock"
unset LD_PRELOAD
/usr/bin/python3 "$root/tests/cli/win32/remote_port_check.py" "$build/cli/veskasend-cli.exe"
