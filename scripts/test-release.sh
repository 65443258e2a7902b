#!/usr/bin/env bash
# The release as distributions and users get it:
#  - two releases (scripts/release.sh) by builders with different settings, TZ=UTC and umask 022,
#    then TZ=Asia/Tokyo and umask 0002, give the same .deb, ZIP and SHA256SUMS, byte for byte.
#    The second run reuses the first one's build folders: the programs' bytes do not depend on
#    these settings (no build times are compiled in), the packing is what did, and it runs anew.
#  - the Debian source package builds, from source and to binary, lintian-clean, and its
#    debian/tests pass (scripts/debian-package.sh).
#
#   bash scripts/test-release.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
fail() { printf 'FAIL: %s\n' "$*"; exit 1; }
export VESKA_MAINTAINER=${VESKA_MAINTAINER:-"The veskasend developers <veskasend@developers.invalid>"}
# Both runs pack with one time: taken once here, not from whatever commit each run finds.
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct) || fail "no SOURCE_DATE_EPOCH and no git history"
fi
export SOURCE_DATE_EPOCH

kept="$root/build-release-compare"
rm -rf "$kept"
mkdir -p "$kept"
release() {
  local name=$1 zone=$2 mask=$3 start=$SECONDS
  printf '\n==== release with TZ=%s, umask %s\n' "$zone" "$mask"
  (umask "$mask" && TZ=$zone bash scripts/release.sh) || fail "the release with TZ=$zone umask $mask failed"
  cp -a dist "$kept/$name"
  echo "release with TZ=$zone umask $mask: $((SECONDS - start)) s"
}
release first UTC 022
release second Asia/Tokyo 0002

differ=0
for file in "$kept"/first/*; do
  name=$(basename "$file")
  if cmp "$file" "$kept/second/$name"; then
    echo "ok: $name is the same"
  else
    differ=$((differ + 1))
  fi
done
[[ $(ls "$kept/first") == $(ls "$kept/second") ]] || fail "the releases hold other files: $(ls "$kept/first") / $(ls "$kept/second")"
for pattern in '*.deb' '*.zip' SHA256SUMS; do
  compgen -G "$kept/first/$pattern" >/dev/null || fail "the release made no $pattern"
done
((differ == 0)) || fail "$differ files differ between the two releases"

start=$SECONDS
bash scripts/debian-package.sh
echo "Debian source and binary package: $((SECONDS - start)) s"
echo "test-release: passed"
