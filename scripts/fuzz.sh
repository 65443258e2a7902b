#!/usr/bin/env bash
# Fuzzes the installer decoding and line cutting for $1 seconds (default 30) from the seed corpus
# in tests/fuzz/corpus. New inputs go to a scratch directory; the repository corpus is only read.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-30}
build="$root/build-fuzz"   # the preset "fuzz" (CMakePresets.json)

cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"${JOBS:-$(nproc)}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/corpus" "$build/artifacts"
"$build/tests/fuzz/installer_text_fuzz" -max_total_time="$seconds" -max_len=4096 \
  -artifact_prefix="$build/artifacts/" -print_final_stats=1 \
  "$scratch/corpus" "$root/tests/fuzz/corpus" || {
  echo "fuzz: failure; crashing inputs:" >&2
  for f in "$build/artifacts"/*; do [[ -e $f ]] && { echo "$f" >&2; od -An -tx1 -N 80 "$f" >&2; }; done
  exit 1
}
