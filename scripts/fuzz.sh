#!/usr/bin/env bash
# Fuzzes the installer decoding and line cutting for $1 seconds (default 30) from the seed corpus
# in tests/fuzz/corpus. New inputs go to a scratch directory; the repository corpus is only read.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-30}
build="$root/build-fuzz"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVESKA_BUILD_APP=OFF -DVESKA_BUILD_BENCH=OFF -DVESKA_BUILD_FUZZ=ON >/dev/null
cmake --build "$build" --target installer_text_fuzz -j"$(nproc)"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/corpus" "$build/artifacts"
"$build/tests/fuzz/installer_text_fuzz" -max_total_time="$seconds" -max_len=4096 \
  -artifact_prefix="$build/artifacts/" -print_final_stats=1 \
  "$scratch/corpus" "$root/tests/fuzz/corpus" || {
  echo "fuzz: failure; crashing inputs:" >&2
  for f in "$build/artifacts"/*; do [[ -e $f ]] && { echo "$f" >&2; od -An -tx1 "$f" | head -5 >&2; }; done
  exit 1
}
