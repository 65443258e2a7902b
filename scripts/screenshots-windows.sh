#!/usr/bin/env bash
# Pictures of the Windows program under Wine for the README: starts the real veskasend.exe on a
# virtual display in a private prefix (scripts/wine-prefix.sh), in a folder with an installer,
# grabs its window into docs/windows-window.png, clicks Config and grabs the Setup dialog into
# docs/windows-setup-dialog.png.
#
#   scripts/screenshots-windows.sh      (build dir: build-win; VESKA_WIN_BUILD overrides it)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VESKA_WIN_BUILD:-$root/build-win}
bash "$root/scripts/setup.sh" windows screenshots
source "$root/scripts/wine-prefix.sh"
wine_hide_host_serial_ports "$@"

(cd "$root" && cmake --preset win64 -B "$build" >/dev/null)
cmake --build "$build" --target veskasend -j"${JOBS:-2}" >/dev/null

run=$(mktemp -d "$build/shots.XXXXXX")
trap 'wine_stop; rm -rf "$run"' EXIT
wine_start "$run"

# The X window of a top-level window with this exact name, once it is mapped.
window_id() {
  local name=$1 id=""
  for _ in $(seq 600); do
    # awk reads to the end: leaving early would break xwininfo's pipe, a failure under pipefail.
    id=$(xwininfo -root -tree 2>/dev/null | awk -v name="\"$name\":" 'index($0, name) && id == "" {id = $1} END {print id}')
    [[ -n $id ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "screenshots-windows: no window named $name; the program said: $(cat "$run/program.log")" >&2
  return 1
}

mkdir "$run/folder"
printf '10 PRINT "VESKA"\r\n20 END\r\n' >"$run/folder/VESKA.BAS"
(cd "$run/folder" && wine64 "$build/app/win32/veskasend.exe" >"$run/program.log" 2>&1 </dev/null &)

main=$(window_id "VESKA インストーラ転送ツール")
sleep 1  # the first paint settles
mkdir -p "$root/docs"
import -window "$main" "$root/docs/windows-window.png"

# Config's centre, in the window's coordinates, counted from the bottom left: the client area
# is 68 high (its width follows the font), inside a frame a few pixels wide at the left and the
# bottom (4 taken; the button is 25 high, so a few pixels either way still hit it).
height=$(xwininfo -id "$main" | awk '/Height:/ {print $2}')
frame=4
xdotool mousemove --window "$main" $(( frame + 8 + 125 / 2 )) $(( height - frame - 68 + 35 + 25 / 2 )) click 1
setup=$(window_id "Setup")
sleep 1
import -window "$setup" "$root/docs/windows-setup-dialog.png"
echo "screenshots-windows: docs/windows-window.png docs/windows-setup-dialog.png"
