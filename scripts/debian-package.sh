#!/usr/bin/env bash
# Builds the Debian source package (debian/) and from it the binary package, the way a
# distribution does, checks both with lintian, and runs debian/tests (the autopkgtest tests)
# against the unpacked package:
#
#   bash scripts/debian-package.sh [folder]     (default: build-debian/)
#
# The folder gets veskasend_<version>.dsc and .tar.xz, the .deb, the .buildinfo and .changes
# files. The tree built is the checkout's files as they are now (not the ignored ones), copied there:
# dpkg-buildpackage writes its results beside the source tree and its scratch files into it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$root/build-debian}
fail() { printf 'debian-package: %s\n' "$*" >&2; exit 1; }
step() { printf '\n==== %s\n' "$*"; }

cd "$root"
version=$(dpkg-parsechangelog -l debian/changelog -SVersion)
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l debian/changelog -STimestamp)
fi
export SOURCE_DATE_EPOCH
# dh builds with one job unless told otherwise.
export DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-parallel=$(nproc)}

rm -rf "$out"
tree="$out/veskasend-$version"
mkdir -p "$tree"
git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$tree"

step "source package"
(cd "$tree" && dpkg-buildpackage -us -uc -S -d)
step "binary package"
(cd "$tree" && dpkg-buildpackage -us -uc -b)

step "lintian"
# Errors and warnings fail the build; the informational tags are shown.
for file in "$out"/veskasend_"$version"_source.changes "$out"/veskasend_"$version".dsc \
            "$out"/veskasend_"$version"_*.changes; do
  [[ -f $file ]] || fail "no $file"
done
report=$(lintian -EviIL +pedantic --fail-on error,warning "$out"/veskasend_"$version"_source.changes \
         "$out"/veskasend_"$version"_amd64.changes 2>&1) ||
  fail "lintian: $(grep -E '^[EW]: ' <<<"$report" || echo "$report")"
grep -E '^[EWIPXCO]: ' <<<"$report" || echo "lintian: no tags"

step "debian/tests against the unpacked package"
deb=$(ls "$out"/veskasend_"$version"_*.deb)
unpacked="$out/unpacked"
dpkg-deb -x "$deb" "$unpacked"
grep -E '^Tests:' debian/tests/control | while read -r _ tests; do
  for test in ${tests//,/ }; do
    scratch=$(mktemp -d "$out/autopkgtest.XXXXXX")
    AUTOPKGTEST_TMP=$scratch VESKA_TEST_ROOT=$unpacked bash "debian/tests/$test" ||
      fail "debian/tests/$test failed"
    echo "ok: debian/tests/$test"
  done
done
ls -l "$out"
