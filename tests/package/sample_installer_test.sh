#!/usr/bin/env bash
# The sample installer the packages ship, sent by the real veskasend-cli to a pseudo-terminal
# (socat), arrives as its lines with CR LF and 0x1A, and what arrived runs on a real BASIC
# interpreter (Bywater BASIC) to its success line. A line lost or cut on the way fails the run.
#
#   sample_installer_test.sh <veskasend-cli> <sample VESKA.BAS>
set -euo pipefail
cli=$1 sample=$2
for tool in socat bwbasic; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done
work=$(mktemp -d)
socat_pid=
cleanup() { [[ -z $socat_pid ]] || kill "$socat_pid" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
cd "$work"
cp "$sample" VESKA.BAS

socat PTY,link="$work/device",raw,echo=0 OPEN:"$work/received",creat,trunc &
socat_pid=$!
for _ in $(seq 100); do [[ -e $work/device ]] && break; sleep 0.05; done
"$cli" --quiet --line-delay 1 -p "$work/device"
for _ in $(seq 100); do
  [[ $(tail -c 1 received | od -An -tx1 | tr -d ' ') == 1a ]] && break
  sleep 0.05
done

expected=$(sed 's/$/\r/' VESKA.BAS; printf '\032')
[[ $(cat received) == "$expected" ]] || { echo "FAIL: the device received other bytes:"; od -c received | tail -5; exit 1; }
echo "ok: $(grep -c . VESKA.BAS) lines with CR LF and 0x1A arrived"

# The device's side: the typed lines, without the CRs and the end-of-file byte.
output=$(tr -d '\r\032' <received | timeout 30 bwbasic 2>&1)
grep -q '^Sample installed: the transfer arrived whole\.$' <<<"$output" ||
  { echo "FAIL: the sample did not run to its end on the interpreter:"; echo "$output"; exit 1; }
echo "ok: the sample ran: $(grep -c . <<<"$output") lines of output"

# And a line lost on the way shows: the check at its end fails.
output=$(grep -v '^510 ' received | tr -d '\r\032' | timeout 30 bwbasic 2>&1)
grep -q 'Check failed' <<<"$output" || { echo "FAIL: a lost DATA line went unnoticed:"; echo "$output"; exit 1; }
echo "ok: a lost line is reported by the sample"
