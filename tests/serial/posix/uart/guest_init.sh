#!/bin/busybox sh
# Process 1 of the QEMU guests that scripts/test-qemu.sh boots: mounts what the tests need, loads
# the kernel modules the initramfs brings (in /modules/order), waits for the device under test,
# runs the test program on it, prints its exit status and powers the guest off. The kernel's
# command line names the program, the device, and for the USB guest the request line to the
# host (a virtio serial port's name) and veskasend-cli. The test program checks that it is this init's child before it touches
# a device.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
echo "veska-guest: up after $(cut -d' ' -f1 /proc/uptime) s of guest time;" \
  "ttyS1 is UART type $(cat /sys/class/tty/ttyS1/type) at $(cat /sys/class/tty/ttyS1/port)"

filter='*'
program=/serial_uart_test
device=/dev/ttyS1
extra=
control=
for word in $(cat /proc/cmdline); do
  case "$word" in
    veska_filter=*) filter="${word#veska_filter=}" ;;
    veska_program=*) program="${word#veska_program=}" ;;
    veska_device=*) device="${word#veska_device=}" ;;
    veska_control=*) control="${word#veska_control=}" ;;
    veska_cli=*) extra="$extra --cli=${word#veska_cli=}" ;;
  esac
done

if [ -f /modules/order ]; then
  for module in $(cat /modules/order); do
    insmod "/modules/$module.ko" || echo "veska-guest: insmod $module failed"
  done
  waited=0
  while [ ! -e "$device" ] && [ $waited -lt 600 ]; do sleep 0.1; waited=$((waited + 1)); done
  echo "veska-guest: $device after $(cut -d' ' -f1 /proc/uptime) s of guest time; the kernel said:"
  dmesg | grep -i -e 'ftdi' -e 'usbserial' | sed 's/^/veska-guest:   /'
fi
# The request line to the host is the virtio serial port of that name (/dev/vportNpM).
if [ -n "$control" ]; then
  for port in /sys/class/virtio-ports/*; do
    [ "$(cat "$port/name" 2>/dev/null)" = "$control" ] && extra="$extra --control=/dev/${port##*/}"
  done
fi

cd /tmp
VESKA_UART_GUEST=1 "$program" --device="$device" $extra --gtest_filter="$filter" --gtest_color=no
echo "veska-guest: exit status $? after $(cut -d' ' -f1 /proc/uptime) s"
poweroff -f
