#!/usr/bin/env bash
# Fails when a test registered in a build has a name that cannot be used twice: without its
# family prefix, or carrying a parameter's value (an object dump, an index instead of a case
# name) that changes from build to build.
#
#   bash scripts/check-test-names.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: check-test-names.sh BUILD_DIR}
families='text|serial|transfer|window|cli|qt|package|repo|windows'

names=$(ctest --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: //p')
[[ -n $names ]] || { echo "check-test-names: no tests in $build" >&2; exit 1; }
bad=$(grep -Ev "^($families)\.[A-Za-z]" <<<"$names" || true)
bad+=$'\n'$(grep -E 'object <|GetParam|TypeParam| # |/[0-9]+$' <<<"$names" || true)
bad=$(sed '/^$/d' <<<"$bad" | sort -u)
if [[ -n $bad ]]; then
  echo "check-test-names: names without a family ($families) or with a parameter's value:" >&2
  sed 's/^/  /' <<<"$bad" >&2
  exit 1
fi
echo "check-test-names: $(wc -l <<<"$names") names, each with its family and readable"
