#!/usr/bin/env bash
# Fails when a C++ file is not as clang-format (.clang-format at the top) writes it, naming each
# such file and how many of its lines would change.
#
#   bash scripts/check-format.sh [file...]     (no file: every .cpp and .h git tracks)
#
# To format a file: clang-format -i FILE.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
command -v clang-format >/dev/null || { echo "check-format: clang-format is missing (bash scripts/setup.sh format)" >&2; exit 2; }

files=("$@")
((${#files[@]} > 0)) || mapfile -t files < <(git ls-files '*.cpp' '*.h')

bad=0
lines=0
for f in "${files[@]}"; do
  changed=$(clang-format --style=file "$f" | diff "$f" - | grep -c '^>' || true)
  if ((changed > 0)); then
    echo "check-format: $f: $changed lines differ from clang-format's"
    bad=$((bad + 1))
    lines=$((lines + changed))
  fi
done
if ((bad > 0)); then
  echo "check-format: $bad of ${#files[@]} files, $lines lines, are not formatted (clang-format -i FILE)" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
