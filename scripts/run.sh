#!/usr/bin/env bash
# Builds the tool (preset "release": the Linux program alone, as packaged) and starts it in the
# current directory, where it looks for the installer.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh" build
(cd "$root" && cmake --preset release >/dev/null)
cmake --build "$root/build-release" --target veskasend -j"${JOBS:-$(nproc)}"
exec "$root/build-release/app/qt/veskasend"
