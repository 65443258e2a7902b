#!/usr/bin/env bash
# Installs every build and test dependency from Debian's packages when it is missing.
# Run as root on Debian 12; a second run with everything present returns at once.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev            # libFuzzer and the sanitizer runtimes
  qt6-base-dev qt6-qpa-plugins libgl-dev
  xvfb xauth imagemagick              # screenshots of the real window
  x11-utils                           # xwininfo: finds the window to grab for the screenshots
  xdotool                             # clicks Config for the Windows screenshots
  fonts-wine fonts-ipafont-gothic     # metric stand-ins for Tahoma / MS Sans Serif, and Japanese
  socat minicom                       # null-modem pairs and ascii-xfr for the benchmarks
  mingw-w64 wine64                    # the Windows build and its tests
  dpkg-dev file                       # the Debian package: dpkg-shlibdeps, and its test
  desktop-file-utils                  # desktop-file-validate for the packaged desktop entry
  openbox                             # a real window manager on Xvfb: centring with the frame
  locales libc-l10n                   # a non-UTF-8 locale (ja_JP.eucJP) and its system messages
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
  echo "setup: missing packages: ${missing[*]}; run this script as root to install them" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
