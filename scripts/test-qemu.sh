#!/usr/bin/env bash
# The serial layer against real serial drivers: boots Debian kernels and a busybox initramfs under
# QEMU, twice:
#   uart  the UART tests (tests/serial/posix/uart, serial_uart_test) on the guest's second UART, a
#         16550A driven by the kernel's 8250 driver (Debian's cloud kernel). Its far end is a unix
#         socket on the host, where uart_far_end keeps what arrives and reports it back on request.
#   usb   the USB tests (serial_usb_test) on /dev/ttyUSB0: QEMU's FT232 USB-serial adapter behind
#         an xHCI controller, driven by the kernel's ftdi_sio (Debian's generic kernel, which has
#         the USB serial drivers as modules), and veskasend-cli (release build) in the guest. The
#         adapter's far end is usb_far_end, which also unplugs and replugs the adapter through QMP
#         when the guest's tests ask (over a virtio serial port, veska.ctl).
# The host's own serial devices are never touched.
#
#   bash scripts/test-qemu.sh [GTEST_FILTER]
#
# Environment: VESKA_QEMU_CACHE (kernel cache, default /var/cache/veska-qemu, else the build
# directory), VESKA_QEMU_TIMEOUT (seconds each guest may run, default 300), VESKA_QEMU_GUESTS
# (which guests boot, default "uart usb").
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build-qemu
release=$root/build-release
filter=${1:-*}
limit=${VESKA_QEMU_TIMEOUT:-300}
guests=(${VESKA_QEMU_GUESTS:-uart usb})
started=$(date +%s.%N)

say() { printf 'test-qemu: %s\n' "$*"; }
elapsed() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'; }

# --- packages: QEMU, a static busybox for the guest, cpio for its initramfs (setup.sh's "qemu")
packages=(qemu-system-x86 busybox-static cpio)
bash "$root/scripts/setup.sh" qemu || true   # as a user it names what is missing; judged below
if ! command -v qemu-system-x86_64 >/dev/null || ! [[ -x /bin/busybox ]] || ! command -v cpio >/dev/null; then
  say "QEMU is missing: install the Debian packages ${packages[*]} (as root: apt-get install" \
      "--no-install-recommends ${packages[*]}); the serial driver tests did not run" >&2
  exit 1
fi

# --- the guest kernels: Debian's, unpacked into a cache once per machine ----------------------
cache=${VESKA_QEMU_CACHE:-/var/cache/veska-qemu}
if ! mkdir -p "$cache" 2>/dev/null || ! [[ -w $cache ]]; then cache=$build/cache; mkdir -p "$cache"; fi
kernel_package() {  # the versioned package a meta-package (linux-image-cloud-amd64, ...) names
  apt-cache depends "$1" 2>/dev/null | awk '/Depends: linux-image-[0-9]/ { print $2; exit }'
}
# Sets $kernel_dir to a cache directory holding vmlinuz and, in modules/, the named modules.
fetch_kernel() {
  local meta=$1 flavour=$2 package
  shift 2
  package=$(kernel_package "$meta")
  if [[ -z $package ]]; then
    apt-get update -qq >/dev/null 2>&1 || true
    package=$(kernel_package "$meta")
  fi
  if [[ -z $package ]]; then
    # Offline, or no package list: any kernel of this flavour cached before will do.
    package=$(cd "$cache" && ls -d linux-image-*-"$flavour"/ 2>/dev/null | sort -V | tail -1 | tr -d /) || true
  fi
  if [[ -z $package ]]; then
    say "cannot find Debian's kernel $meta in the package lists" >&2
    return 1
  fi
  kernel_dir=$cache/$package
  local missing=0 module
  [[ -s $kernel_dir/vmlinuz ]] || missing=1
  for module; do [[ -s $kernel_dir/modules/$module.ko ]] || missing=1; done
  ((missing)) || return 0
  say "fetching $package into $cache"
  local fetch
  fetch=$(mktemp -d)
  if ! (cd "$fetch" && apt-get download -q "$package" >/dev/null 2>&1) ||
     ! dpkg-deb -x "$fetch"/"$package"_*.deb "$fetch/x"; then
    rm -rf "$fetch"
    say "cannot download and unpack $package" >&2
    return 1
  fi
  mkdir -p "$kernel_dir/modules"
  for module; do
    local file
    file=$(find "$fetch/x/lib/modules" -name "$module.ko" -o -name "$module.ko.xz" | head -1)
    if [[ -z $file ]]; then
      rm -rf "$fetch"
      say "$package has no module $module" >&2
      return 1
    fi
    case $file in
      *.xz) xz -dc "$file" > "$kernel_dir/modules/$module.ko.part" ;;
      *) cp "$file" "$kernel_dir/modules/$module.ko.part" ;;
    esac
    mv "$kernel_dir/modules/$module.ko.part" "$kernel_dir/modules/$module.ko"
  done
  cp "$fetch"/x/boot/vmlinuz-* "$kernel_dir/vmlinuz.part" && mv "$kernel_dir/vmlinuz.part" "$kernel_dir/vmlinuz"
  rm -rf "$fetch"
}
# The USB guest's modules, in the order they load (each needs the ones before it): the USB serial
# driver, and virtio's console for the request line to the far end.
usb_modules=(usb-common usbcore xhci-hcd xhci-pci usbserial ftdi_sio
             virtio_ring virtio virtio_pci_modern_dev virtio_pci_legacy_dev virtio_pci virtio_console)
want() { [[ " ${guests[*]} " == *" $1 "* ]]; }
for guest in "${guests[@]}"; do
  [[ $guest == uart || $guest == usb ]] || { say "no guest '$guest' (guests: uart usb)" >&2; exit 2; }
done

# --- the test programs, veskasend-cli and the host's far ends -------------------------------
targets=()
want uart && targets+=(serial_uart_test uart_far_end)
want usb && targets+=(serial_usb_test usb_far_end)
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESKA_BUILD_APP=OFF \
  -DVESKA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >/dev/null
if want usb; then
  # The program as it is released: the release preset's build of the command-line sender.
  cmake --preset release -S "$root" >/dev/null
  cmake --build "$release" -j"$(nproc)" --target veskasend-cli >/dev/null
fi
uart_dir=$build/tests/serial/posix/uart

# --- an initramfs: busybox, the init, the programs and the libraries they load ----------------
# make_initramfs NAME MODULE_DIR PROGRAM...   (MODULE_DIR "-" for none)
make_initramfs() {
  local name=$1 modules=$2 dir=$build/$1-initramfs program
  shift 2
  rm -rf "$dir" && mkdir -p "$dir"/{bin,proc,sys,dev,tmp,modules}
  cp /bin/busybox "$dir/bin/busybox"
  cp "$root/tests/serial/posix/uart/guest_init.sh" "$dir/veskaguest"
  if [[ $modules != - ]]; then
    for module in "${usb_modules[@]}"; do cp "$modules/$module.ko" "$dir/modules/"; done
    printf '%s\n' "${usb_modules[@]}" > "$dir/modules/order"
  fi
  for program; do
    cp "$program" "$dir/$(basename "$program")"
    ldd "$program" | awk '/=> \// { print $3 } /^\t\// { print $1 }' | while read -r lib; do
      mkdir -p "$dir$(dirname "$lib")"
      cp -L "$lib" "$dir$lib"
    done
  done
  (cd "$dir" && find . | cpio -o -H newc --quiet | gzip -1) > "$build/$name.cpio.gz"
}

run=$(mktemp -d /tmp/veska-qemu.XXXXXX)   # short: a unix socket's path is limited
far_pid=
cleanup() {
  [[ -n $far_pid ]] && kill "$far_pid" 2>/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT
wait_for_sockets() {
  local socket
  for _ in $(seq 100); do
    for socket; do [[ -S $socket ]] || continue 2; done
    return 0
  done
}

accel=tcg
[[ -r /dev/kvm && -w /dev/kvm ]] && accel=kvm
ran_tests=0
failed=0

# boot NAME KERNEL_DIR CMDLINE_WORDS QEMU_ARGS...: runs one guest to its end; judges its report.
boot() {
  local name=$1 kernel=$2 words=$3 log booted qemu_status status up
  log=$build/$name-console.log
  shift 3
  say "$name: booting $(basename "$kernel") under QEMU ($accel), at most ${limit} s; tests: $filter"
  booted=$(date +%s.%N)
  set +e
  timeout --kill-after=10 "$limit" qemu-system-x86_64 -accel "$accel" -m 256 -smp 1 \
    -nodefaults -no-user-config -display none -monitor none -no-reboot \
    -kernel "$kernel/vmlinuz" -initrd "$build/$name.cpio.gz" \
    -append "console=ttyS0 rdinit=/veskaguest quiet loglevel=3 panic=-1 veska_uart_guest veska_filter=$filter $words" \
    -serial stdio "$@" </dev/null 2>&1 | tr -d '\r' | tee "$log"
  qemu_status=${PIPESTATUS[0]}
  set -e
  wait "$far_pid" 2>/dev/null || true
  far_pid=

  status=$(sed -n 's/^veska-guest: exit status \([0-9]*\).*/\1/p' "$log" | tail -1)
  up=$(sed -n 's/^veska-guest: up after \([0-9.]*\) s.*/\1/p' "$log")
  if [[ -n $up ]]; then up="the guest's init started after $up s of guest time"; else up="the guest's init never started"; fi
  say "$name: QEMU ran $(elapsed "$booted") s (exit $qemu_status); $up"
  say "$name: the host end received $(stat -c %s "$build/$name-host-end.bin" 2>/dev/null || echo 0) bytes"
  if [[ -z $status ]]; then
    if [[ $qemu_status -eq 124 || $qemu_status -eq 137 ]]; then
      say "$name: the guest did not finish within ${limit} s" >&2
    else
      say "$name: the guest ended without reporting the tests' exit status" >&2
    fi
    failed=1
    return
  fi
  grep -q '^\[==========\] Running 0 tests' "$log" || ran_tests=1
  if [[ $status -ne 0 ]]; then
    say "$name: tests failed (exit status $status)" >&2
    failed=1
  else
    say "$name: tests passed"
  fi
}

if want uart; then
  fetch_kernel linux-image-cloud-amd64 cloud-amd64
  make_initramfs uart - "$uart_dir/serial_uart_test"
  "$uart_dir/uart_far_end" --socket="$run/far.sock" --capture="$build/uart-host-end.bin" &
  far_pid=$!
  wait_for_sockets "$run/far.sock"
  boot uart "$kernel_dir" "veska_program=/serial_uart_test veska_device=/dev/ttyS1" \
    -chardev socket,id=far,path="$run/far.sock" -serial chardev:far
fi

if want usb; then
  fetch_kernel linux-image-amd64 amd64 "${usb_modules[@]}"
  make_initramfs usb "$kernel_dir/modules" "$uart_dir/serial_usb_test" "$release/cli/veskasend-cli"
  "$uart_dir/usb_far_end" --data="$run/usb.sock" --control="$run/ctl.sock" --qmp="$run/qmp.sock" \
    --capture="$build/usb-host-end.bin" &
  far_pid=$!
  wait_for_sockets "$run/usb.sock" "$run/ctl.sock" "$run/qmp.sock"
  # The adapter's serial number is fixed so that the port listing's test knows it.
  boot usb "$kernel_dir" \
    "veska_program=/serial_usb_test veska_device=/dev/ttyUSB0 veska_control=veska.ctl veska_cli=/veskasend-cli" \
    -device virtio-serial-pci,id=vser -chardev socket,id=ctl,path="$run/ctl.sock" \
    -device virtserialport,bus=vser.0,chardev=ctl,name=veska.ctl \
    -chardev socket,id=qmp,path="$run/qmp.sock" -mon chardev=qmp,mode=control \
    -device qemu-xhci,id=xhci \
    -chardev socket,id=ftdi0,path="$run/usb.sock" \
    -device usb-serial,id=ftdi,bus=xhci.0,chardev=ftdi0,serial=VK26FTDI
fi

say "whole step $(elapsed "$started") s"
if ((failed)); then exit 1; fi
if ((!ran_tests)); then
  say "no serial driver test matches \"$filter\"" >&2
  exit 1
fi
say "serial driver tests passed"
