#!/usr/bin/env bash
# Builds the packages users install into dist/: the Debian package from the hardened Linux
# release build (preset "release"), the Windows ZIP from the mingw-w64 cross build (preset
# "win64-release"), and dist/SHA256SUMS over both (check with
# `cd dist && sha256sum -c SHA256SUMS`). dist/ is emptied first and filled only when both
# packages were made and checked, so it never holds half a release.
#
#   VESKA_MAINTAINER="Name <address>" bash scripts/release.sh
#
# VESKA_MAINTAINER is the Debian package's Maintainer; without it the package names no address
# and lintian reports that. Every file is packed with the time of the last commit
# (SOURCE_DATE_EPOCH, unless set already): two runs on one commit give the same bytes, whatever
# the builder's time zone and umask (both are pinned here). The .deb is checked with lintian and
# hardening-check, the metainfo with appstreamcli.
set -euo pipefail
umask 022
export TZ=UTC
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${JOBS:-$(nproc)}
bash "$root/scripts/setup.sh" release
cd "$root"

step() { printf '\n==== %s\n' "$*"; }
fail() { printf 'release: %s\n' "$*" >&2; exit 1; }

if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null) ||
    fail "no SOURCE_DATE_EPOCH and no git history to take it from"
fi
export SOURCE_DATE_EPOCH
export VESKA_MAINTAINER=${VESKA_MAINTAINER:-}
[[ -n $VESKA_MAINTAINER ]] ||
  echo "release: VESKA_MAINTAINER is not set: the .deb names no maintainer address (lintian: malformed-contact)" >&2

dist="$root/dist"
rm -rf "$dist"

# The one file of the given pattern cpack left in a folder, or nothing.
only_package() {
  local found=("$1"/$2)
  if ((${#found[@]} == 1)) && [[ -f ${found[0]} ]]; then echo "${found[0]}"; fi
}
# The build folders of the presets "release" and "win64-release" (CMakePresets.json).
linux="$root/build-release"
windows="$root/build-release-win"

step "Linux: release build and Debian package"
cmake --preset release -DVESKA_MAINTAINER="$VESKA_MAINTAINER" >/dev/null
cmake --build --preset release -j"$jobs"
rm -rf "$linux/packages"
cpack --config "$linux/CPackConfig.cmake" -G DEB -B "$linux/packages"
deb=$(only_package "$linux/packages" '*.deb')
[[ -n $deb ]] || fail "the Linux build made no .deb"

step "Debian package: lintian, hardening-check, appstreamcli"
# Errors and warnings fail the release; the informational tags are shown.
lintian_report=$(lintian -EviIL +pedantic --fail-on error,warning "$deb" 2>&1) ||
  fail "lintian: $(grep -E '^[EW]: ' <<<"$lintian_report" || echo "$lintian_report")"
grep -E '^[EWIPXCO]: ' <<<"$lintian_report" || echo "lintian: no tags"
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
# Control-flow protection is compiled in, but Debian 12's C start files carry no IBT/SHSTK
# note, so no program linked against them can: that one check is left out.
for program in veskasend veskasend-cli; do
  hardening-check --nocfprotection "$unpacked/usr/bin/$program" ||
    fail "hardening-check: $program lacks a hardening feature"
done
appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml ||
  fail "appstreamcli: the metainfo is not valid"

step "Windows: cross build and ZIP"
cmake --preset win64-release >/dev/null
cmake --build --preset win64-release -j"$jobs"
rm -rf "$windows/packages"
cpack --config "$windows/CPackConfig.cmake" -G ZIP -B "$windows/packages" ||
  fail "the Windows build made no ZIP (cpack failed); the .deb is $deb"
zip=$(only_package "$windows/packages" '*.zip')
[[ -n $zip ]] || fail "the Windows build made no ZIP; the .deb is $deb"
# The listing is taken whole before it is searched: a search that stops at the first match
# would end the lister early, and under pipefail that broken pipe reads as a failure.
listing=$(cmake -E tar tf "$zip")
for member in veskasend.exe veskasend-cli.exe README-windows.txt LICENSE; do
  grep -qE "(^|/)${member//./\\.}\$" <<<"$listing" ||
    fail "the Windows build made no ZIP with $member in it ($(basename "$zip") lacks it); the .deb is $deb"
done

step "dist/"
mkdir -p "$dist"
cp "$deb" "$zip" "$dist/"
(cd "$dist" && sha256sum -- "$(basename "$deb")" "$(basename "$zip")" >SHA256SUMS)
ls -l "$dist"
cat "$dist/SHA256SUMS"
