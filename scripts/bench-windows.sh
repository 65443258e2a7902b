#!/usr/bin/env bash
# Figures of the Windows program, measured under Wine on a virtual display in a private prefix
# (scripts/wine-prefix.sh): start to first paint of veskasend.exe against a bare Win32 window
# of the same size (warm prefix) and their ratio, one lamp change, the size of the program as
# built and as shipped in the ZIP (without debug information), and what each of 200 transfers
# leaves behind (heap, private bytes, handles, GDI and USER objects, threads).
#
#   scripts/bench-windows.sh            (build dir: build-win; VESKA_WIN_BUILD overrides it)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VESKA_WIN_BUILD:-$root/build-win}
source "$root/scripts/wine-prefix.sh"
wine_hide_host_serial_ports "$@"

(cd "$root" && cmake --preset win64 -B "$build" >/dev/null)
cmake --build "$build" --target veskasend veska_windows_bench veska_transfer_memory_bench -j"${JOBS:-2}" >/dev/null

run=$(mktemp -d "$build/bench.XXXXXX")
trap 'wine_stop; rm -rf "$run"' EXIT
wine_start "$run"

# Everything as shipped: without debug information.
mkdir "$run/bin"
for program in app/win32/veskasend bench/win32/veska_windows_bench bench/win32/veska_first_paint_probe \
               bench/win32/veska_bare_window_manifest_probe bench/win32/veska_bare_window_buttons_probe \
               bench/win32/veska_bare_window_probe bench/win32/veska_transfer_memory_bench; do
  x86_64-w64-mingw32-strip -o "$run/bin/$(basename "$program").exe" "$build/$program.exe"
done
echo "exe_bytes veskasend.exe $(stat -c %s "$run/bin/veskasend.exe") (with debug information: $(stat -c %s "$build/app/win32/veskasend.exe"))"
timeout 600 wine64 "$run/bin/veska_windows_bench.exe" >"$run/bench.txt" 2>&1 </dev/null || { tr -d '\r' <"$run/bench.txt"; exit 1; }
tr -d '\r' <"$run/bench.txt"
timeout 600 wine64 "$run/bin/veska_transfer_memory_bench.exe" 200 >"$run/memory.txt" 2>&1 </dev/null ||
  { tr -d '\r' <"$run/memory.txt"; exit 1; }
tr -d '\r' <"$run/memory.txt"
