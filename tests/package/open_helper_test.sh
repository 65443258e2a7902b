#!/usr/bin/env bash
# The "Open with" helper as the desktop starts it: the program must start in the folder of the
# file it is given, byte for byte, whatever the name, the current folder, OLDPWD or CDPATH; a
# folder that cannot be entered reaches the program as its failure message. A stand-in program
# beside the helper (bin/ relative to libexec/veskasend/, as installed) records the folder it was
# started in and the message.
#
#   open_helper_test.sh <configured veskasend-open>
set -euo pipefail
helper_source=$1

failures=0
fail() { printf 'FAIL: %s\n' "$*"; failures=$((failures + 1)); }

work=$(mktemp -d "${TMPDIR:-/tmp}/open-helper-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
work=$(cd "$work" && pwd -P)
mkdir -p "$work/tree/libexec/veskasend" "$work/tree/bin"
helper="$work/tree/libexec/veskasend/veskasend-open"
cp "$helper_source" "$helper"
chmod +x "$helper"
# pwd -P ends its line with one newline: the recorded folder is the file less its last byte.
cat >"$work/tree/bin/veskasend" <<'STANDIN'
#!/bin/sh
/bin/pwd -P >"$RECORD/folder"
printf '%s' "${VESKASEND_OPEN_FAILURE-}" >"$RECORD/failure"
STANDIN
chmod +x "$work/tree/bin/veskasend"
export RECORD="$work/record"
mkdir "$RECORD"

# Runs the helper from folder $1 with the rest as its command line (and environment changes before
# it, as env takes them); sets status, folder (exact bytes), failure and err.
run() {
  local from=$1
  shift
  rm -f "$RECORD/folder" "$RECORD/failure"
  set +e
  (cd "$from" && env "$@" 2>"$work/err")
  status=$?
  set -e
  err=$(cat "$work/err")
  folder=
  failure=
  if [[ -f $RECORD/folder ]]; then
    folder=$(cat "$RECORD/folder"; printf x)
    folder=${folder%?x}
    failure=$(cat "$RECORD/failure")
  fi
}

# Each case: where the helper is started, the file it is given, where the program must start.
rel="$work/rel"
newline_folder="$work/ends in newline
"
mkdir -p "$rel/-" "$rel/sub" "$work/decoy/sub" "$newline_folder" "$work/with space" "$work/elsewhere"
expect_folder() {
  local name=$1 from=$2 expected=$3
  shift 3
  run "$from" "$@"
  if ((status != 0)); then
    fail "$name: status $status: $err"
  elif [[ $folder != "$expected" ]]; then
    fail "$name: started in '$folder', not '$expected'"
  elif [[ -n $failure ]]; then
    fail "$name: a failure was passed on: $failure"
  else
    echo "ok: $name"
  fi
}
expect_folder "a folder whose name ends in a newline" "$work/elsewhere" "$newline_folder" \
  "$helper" "${newline_folder}/VESKA.BAS"
expect_folder "-/VESKA.BAS is the folder named -, not the last folder" "$rel" "$rel/-" \
  OLDPWD="$work/elsewhere" "$helper" "-/VESKA.BAS"
expect_folder "CDPATH does not move a relative path" "$rel" "$rel/sub" \
  CDPATH="$work/decoy" "$helper" "sub/VESKA.BAS"
expect_folder "a bare file name is in the current folder" "$rel" "$rel" \
  CDPATH="$work/decoy" "$helper" "VESKA.BAS"
expect_folder "an absolute path with a blank" "$rel" "$work/with space" "$helper" "$work/with space/VESKA.BAS"
expect_folder "a file at the root" "$rel" "/" "$helper" "/VESKA.BAS"
expect_folder "no file: the home folder" "$rel" "$work/with space" HOME="$work/with space" "$helper"
expect_folder "the helper named by a relative path" "$work/tree" "$rel/sub" \
  "libexec/veskasend/veskasend-open" "$rel/sub/VESKA.BAS"

# A folder that cannot be entered: the program still starts (to show the box), with the message.
printf 'not a folder' >"$work/plain"
expect_failure() {
  local name=$1 file=$2 expected=$3
  run "$work/elsewhere" "$helper" "$file"
  if [[ -z $folder ]]; then
    fail "$name: the program was not started (status $status: $err)"
  elif [[ $failure != "$expected" ]]; then
    fail "$name: the program was given '$failure', not '$expected'"
  elif [[ $err != "veskasend-open: $expected" ]]; then
    fail "$name: standard error says '$err'"
  else
    echo "ok: $name"
  fi
}
expect_failure "a folder that is not there" "$work/gone/VESKA.BAS" \
  "Cannot open the folder of $work/gone/VESKA.BAS: No such file or directory"
expect_failure "a folder that is a file" "$work/plain/VESKA.BAS" \
  "Cannot open the folder of $work/plain/VESKA.BAS: Not a directory"

((failures == 0)) || { echo "$failures failure(s)"; exit 1; }
echo "all checks passed"
