#!/usr/bin/env bash
# Builds the tool and starts it in the current directory, where it looks for the installer.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh"
build="$root/build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVESKA_BUILD_TESTS=OFF -DVESKA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target veskasend -j"$(nproc)"
exec "$build/app/qt/veskasend"
