#!/usr/bin/env bash
# Builds the packages users install into dist/: the Debian package from a Linux Release build,
# the Windows ZIP from the mingw-w64 cross build, and dist/SHA256SUMS over both (check with
# `cd dist && sha256sum -c SHA256SUMS`). dist/ is emptied first and filled only when both
# packages were made, so it never holds half a release.
#
#   bash scripts/release.sh     (as root on Debian 12, like the other scripts)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
bash "$root/scripts/setup.sh"

step() { printf '\n==== %s\n' "$*"; }
fail() { printf 'release: %s\n' "$*" >&2; exit 1; }

dist="$root/dist"
# Build trees of their own: the test builds keep other options (tests, no Windows program).
linux="$root/build-release"
windows="$root/build-release-win"
rm -rf "$dist"

# The one file of the given pattern cpack left in a folder, or nothing.
only_package() {
  local found=("$1"/$2)
  if ((${#found[@]} == 1)) && [[ -f ${found[0]} ]]; then echo "${found[0]}"; fi
}

step "Linux: Release build and Debian package"
cmake -S "$root" -B "$linux" -DCMAKE_BUILD_TYPE=Release \
  -DVESKA_BUILD_TESTS=OFF -DVESKA_BUILD_BENCH=OFF >/dev/null
cmake --build "$linux" -j"$jobs"
rm -rf "$linux/packages"
cpack --config "$linux/CPackConfig.cmake" -G DEB -B "$linux/packages"
deb=$(only_package "$linux/packages" '*.deb')
[[ -n $deb ]] || fail "the Linux build made no .deb"

step "Windows: cross build and ZIP"
cmake -S "$root" -B "$windows" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DVESKA_BUILD_TESTS=OFF -DVESKA_BUILD_BENCH=OFF >/dev/null
cmake --build "$windows" -j"$jobs"
rm -rf "$windows/packages"
cpack --config "$windows/CPackConfig.cmake" -G ZIP -B "$windows/packages" ||
  fail "the Windows build made no ZIP (cpack failed); the .deb is $deb"
zip=$(only_package "$windows/packages" '*.zip')
[[ -n $zip ]] || fail "the Windows build made no ZIP; the .deb is $deb"
cmake -E tar tf "$zip" | grep -qE '(^|/)veskasend\.exe$' ||
  fail "the Windows build made no ZIP with veskasend.exe in it ($(basename "$zip") lacks it); the .deb is $deb"

step "dist/"
mkdir -p "$dist"
cp "$deb" "$zip" "$dist/"
(cd "$dist" && sha256sum -- "$(basename "$deb")" "$(basename "$zip")" >SHA256SUMS)
ls -l "$dist"
cat "$dist/SHA256SUMS"
