#!/usr/bin/env bash
# Starts the real program under a virtual X server, once in a folder with an installer and once
# without, and saves pictures of its window into docs/window-found.png and docs/window-not-found.png.
# Usage: scripts/screenshots.sh [build-dir]   (default: build-release/ of the preset "release",
# configured and built here if needed)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-"$root/build-release"}
bash "$root/scripts/setup.sh" screenshots
if [[ ! -x "$build/app/qt/veskasend" ]]; then
  (cd "$root" && cmake --preset release -B "$build" >/dev/null)
fi
cmake --build "$build" --target veskasend -j2 >/dev/null
program="$build/app/qt/veskasend"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One picture: runs the program in $1 under its own X server, waits for its 403 x 68 window,
# grabs that window and ends the program.
shoot() {
  local dir=$1 out=$2
  xvfb-run -a -s "-screen 0 800x600x24" bash -c '
    set -euo pipefail
    program=$1 dir=$2 out=$3
    cd "$dir"
    "$program" &
    pid=$!
    id=""
    for _ in $(seq 100); do
      # awk reads to the end: leaving early would break the pipe of xwininfo, a failure under pipefail.
      id=$(xwininfo -root -tree 2>/dev/null | awk "/ 403x68\\+/ && id == \"\" {id = \$1} END {print id}")
      [[ -n "$id" ]] && break
      sleep 0.1
    done
    if [[ -z "$id" ]]; then echo "screenshots: the window did not appear" >&2; kill "$pid"; exit 1; fi
    sleep 1  # let the first paint settle
    import -window "$id" "$out"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
  ' shoot "$program" "$dir" "$out"
}

mkdir -p "$work/found" "$work/not-found" "$root/docs"
printf '10 PRINT "VESKA"\r\n20 END\r\n' >"$work/found/VESKA.BAS"
shoot "$work/found" "$root/docs/window-found.png"
shoot "$work/not-found" "$root/docs/window-not-found.png"
echo "screenshots: docs/window-found.png docs/window-not-found.png"
