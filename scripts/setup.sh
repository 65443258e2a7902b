#!/usr/bin/env bash
# Installs the Debian packages the named steps need, those that are missing; with everything
# present it returns at once. Run as root on Debian 12 (as a user it names what is missing).
#
#   bash scripts/setup.sh [step...]        (no step: every step)
#
# Steps: build (the Linux program; all that scripts/run.sh needs), test (and unit, its name in
# scripts/test.sh), asan, tsan, qt_tsan, fuzz, windows, qemu, release (also a step of
# scripts/test.sh), format, screenshots. A new step is one line in the table below: its packages, and
# "@other" for the steps it builds on.
set -euo pipefail

declare -A step_packages=(
  # libxcb1-dev: the frame a window manager will add is asked for before the window is mapped.
  # libcli11-dev: veskasend-cli's options (header-only; the Windows cross build uses it too).
  [build]="cmake g++ make pkg-config libcli11-dev qt6-base-dev qt6-qpa-plugins libgl-dev libxcb1-dev fonts-wine fonts-ipafont-gothic"
  # xvfb: the screen of the Qt tests; socat, minicom: null-modem pairs and ascii-xfr for the
  # benchmarks; dpkg-dev, file, desktop-file-utils, appstream: the Debian package's test.
  # openbox, fluxbox, icewm: real window managers on Xvfb (centring with the frame); locales, libc-l10n: a
  # non-UTF-8 locale (ja_JP.eucJP) and its system messages.
  # ser2net, python3-serial: the two port servers the remote-port tests start on loopback;
  # iproute2: the network namespaces of those tests (unreachable names and addresses).
  # qt6-gtk-platformtheme: the window under a dark GTK theme (GTK's own Adwaita:dark); dbus,
  # at-spi2-core, python3-pyatspi: the screen reader's view over AT-SPI in a session of its own;
  # bwbasic: a BASIC interpreter as the device (paced by its prompt in the tests and benchmarks of
  # --wait-for; running the sample installer).
  [test]="@build python3 libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth socat minicom dpkg-dev file desktop-file-utils appstream openbox fluxbox icewm locales libc-l10n ser2net python3-serial iproute2 qt6-gtk-platformtheme dbus at-spi2-core python3-pyatspi python3-gi bwbasic"
  [unit]="@test"                      # the steps of scripts/test.sh have their names here
  [asan]="@test clang libclang-rt-14-dev"
  [tsan]="@asan"
  [qt_tsan]="@asan"
  [fuzz]="@asan"
  # x86-64 only, the posix threads variant (the toolchain file's compiler), not the metapackage.
  [windows]="@test g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64"
  # debhelper: the source package (debian/); x11-utils: its window test finds the window.
  [release]="@build @windows dpkg-dev file desktop-file-utils appstream lintian devscripts debhelper x11-utils"
  # QEMU, a static busybox for the guest and cpio for its initramfs (scripts/test-qemu.sh).
  [qemu]="@test qemu-system-x86 busybox-static cpio"
  # The C++ files' layout (.clang-format; scripts/check-format.sh).
  [format]="clang-format git"
  # x11-utils: xwininfo finds the window to grab; xdotool clicks Config under Wine.
  [screenshots]="@build xvfb xauth imagemagick x11-utils xdotool"
)

steps=("$@")
((${#steps[@]} > 0)) || steps=("${!step_packages[@]}")

declare -A seen=() wanted=()
add_step() {
  local name=$1 item
  [[ -v step_packages[$name] ]] || {
    echo "setup: no step '$name' (steps: ${!step_packages[*]})" >&2
    exit 2
  }
  [[ -v seen[$name] ]] && return 0
  seen[$name]=1
  for item in ${step_packages[$name]}; do
    if [[ $item == @* ]]; then add_step "${item#@}"; else wanted[$item]=1; fi
  done
}
for s in "${steps[@]}"; do add_step "$s"; done

missing=()
for p in "${!wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ $status == 'install ok installed' ]] || missing+=("$p")
done

((${#missing[@]} == 0)) && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "setup: missing packages: ${missing[*]}; run this script as root to install them" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
