#!/usr/bin/env bash
# The serial layer against a real UART driver: boots a Debian kernel and a busybox initramfs under
# QEMU and runs the UART tests (tests/serial/posix/uart) on the guest's second UART, a 16550A
# driven by the kernel's 8250 driver. The UART's far end is a unix socket on the host, where
# uart_far_end keeps what arrives and reports it back on request. The host's own serial devices
# are never touched.
#
#   bash scripts/test-qemu.sh [GTEST_FILTER]
#
# Environment: VESKA_QEMU_CACHE (kernel cache, default /var/cache/veska-qemu, else the build
# directory), VESKA_QEMU_TIMEOUT (seconds the guest may run, default 300).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build-qemu
filter=${1:-*}
limit=${VESKA_QEMU_TIMEOUT:-300}
started=$(date +%s.%N)

say() { printf 'test-qemu: %s\n' "$*"; }
elapsed() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'; }

# --- packages: QEMU, a static busybox for the guest, cpio for its initramfs (setup.sh's "qemu")
packages=(qemu-system-x86 busybox-static cpio)
bash "$root/scripts/setup.sh" qemu || true   # as a user it names what is missing; judged below
if ! command -v qemu-system-x86_64 >/dev/null || ! [[ -x /bin/busybox ]] || ! command -v cpio >/dev/null; then
  say "QEMU is missing: install the Debian packages ${packages[*]} (as root: apt-get install" \
      "--no-install-recommends ${packages[*]}); the UART tests did not run" >&2
  exit 1
fi

# --- the guest kernel: Debian's cloud kernel, unpacked into a cache once per machine ----------
cache=${VESKA_QEMU_CACHE:-/var/cache/veska-qemu}
if ! mkdir -p "$cache" 2>/dev/null || ! [[ -w $cache ]]; then cache=$build/cache; mkdir -p "$cache"; fi
kernel_package() {
  apt-cache depends linux-image-cloud-amd64 2>/dev/null |
    awk '/Depends: linux-image-[0-9]/ { print $2; exit }'
}
package=$(kernel_package)
if [[ -z $package ]]; then
  apt-get update -qq >/dev/null 2>&1 || true
  package=$(kernel_package)
fi
if [[ -z $package ]]; then
  # Offline, or no package list: any kernel cached before will do.
  package=$(cd "$cache" && ls -d linux-image-*/ 2>/dev/null | sort -V | tail -1 | tr -d /) || true
fi
if [[ -z $package ]]; then
  say "cannot find Debian's cloud kernel (linux-image-cloud-amd64) in the package lists" >&2
  exit 1
fi
vmlinuz=$cache/$package/vmlinuz
if [[ ! -s $vmlinuz ]]; then
  say "fetching $package into $cache"
  fetch=$(mktemp -d)
  if ! (cd "$fetch" && apt-get download -q "$package" >/dev/null 2>&1) ||
     ! dpkg-deb -x "$fetch"/"$package"_*.deb "$fetch/x"; then
    rm -rf "$fetch"
    say "cannot download and unpack $package" >&2
    exit 1
  fi
  mkdir -p "$cache/$package"
  cp "$fetch"/x/boot/vmlinuz-* "$vmlinuz.part" && mv "$vmlinuz.part" "$vmlinuz"
  rm -rf "$fetch"
fi

# --- the test program and the host's far end ------------------------------------------------
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESKA_BUILD_APP=OFF \
  -DVESKA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target serial_uart_test uart_far_end >/dev/null
tests=$build/tests/serial/posix/uart/serial_uart_test
far_end=$build/tests/serial/posix/uart/uart_far_end

# --- the initramfs: busybox, the init, the test program and the libraries it loads ----------
initramfs=$build/initramfs
rm -rf "$initramfs" && mkdir -p "$initramfs"/{bin,proc,sys,dev,tmp}
cp /bin/busybox "$initramfs/bin/busybox"
cp "$root/tests/serial/posix/uart/guest_init.sh" "$initramfs/veskaguest"
cp "$tests" "$initramfs/serial_uart_test"
ldd "$tests" | awk '/=> \// { print $3 } /^\t\// { print $1 }' | while read -r lib; do
  mkdir -p "$initramfs$(dirname "$lib")"
  cp -L "$lib" "$initramfs$lib"
done
(cd "$initramfs" && find . | cpio -o -H newc --quiet | gzip -1) > "$build/initramfs.cpio.gz"

# --- boot ---------------------------------------------------------------------------------
run=$(mktemp -d /tmp/veska-qemu.XXXXXX)   # short: a unix socket's path is limited
far_pid=
cleanup() {
  [[ -n $far_pid ]] && kill "$far_pid" 2>/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT
"$far_end" --socket="$run/far.sock" --capture="$build/host-end.bin" &
far_pid=$!
for _ in $(seq 100); do [[ -S $run/far.sock ]] && break; sleep 0.05; done

accel=tcg
[[ -r /dev/kvm && -w /dev/kvm ]] && accel=kvm
say "booting $package under QEMU ($accel), at most ${limit} s; tests: $filter"
booted=$(date +%s.%N)
set +e
timeout --kill-after=10 "$limit" qemu-system-x86_64 -accel "$accel" -m 256 -smp 1 \
  -nodefaults -no-user-config -display none -monitor none -no-reboot \
  -kernel "$vmlinuz" -initrd "$build/initramfs.cpio.gz" \
  -append "console=ttyS0 rdinit=/veskaguest quiet loglevel=3 panic=-1 veska_uart_guest veska_filter=$filter" \
  -serial stdio -chardev socket,id=far,path="$run/far.sock" -serial chardev:far \
  </dev/null 2>&1 | tr -d '\r' | tee "$build/console.log"
qemu_status=${PIPESTATUS[0]}
set -e
wait "$far_pid" 2>/dev/null || true
far_pid=

status=$(sed -n 's/^veska-guest: exit status \([0-9]*\).*/\1/p' "$build/console.log" | tail -1)
up=$(sed -n 's/^veska-guest: up after \([0-9.]*\) s.*/\1/p' "$build/console.log")
if [[ -n $up ]]; then up="the guest's init started after $up s of guest time"; else up="the guest's init never started"; fi
say "QEMU ran $(elapsed "$booted") s (exit $qemu_status); $up"
say "the host end received $(stat -c %s "$build/host-end.bin" 2>/dev/null || echo 0) bytes; whole step $(elapsed "$started") s"
if [[ -z $status ]]; then
  if [[ $qemu_status -eq 124 || $qemu_status -eq 137 ]]; then
    say "the guest did not finish within ${limit} s" >&2
  else
    say "the guest ended without reporting the tests' exit status" >&2
  fi
  exit 1
fi
if grep -q '^\[==========\] Running 0 tests' "$build/console.log"; then
  say "no UART test matches \"$filter\"" >&2
  exit 1
fi
if [[ $status -ne 0 ]]; then
  say "UART tests failed (exit status $status)" >&2
  exit "$status"
fi
say "UART tests passed"
