#!/bin/busybox sh
# Process 1 of the QEMU guest that scripts/test-qemu.sh boots: mounts what the UART tests need,
# runs them on the second UART (ttyS1; ttyS0 is this console), prints their exit status and
# powers the guest off. The test program checks that it is this init's child before it touches
# a device.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
echo "veska-guest: up after $(cut -d' ' -f1 /proc/uptime) s of guest time;" \
  "ttyS1 is UART type $(cat /sys/class/tty/ttyS1/type) at $(cat /sys/class/tty/ttyS1/port)"

filter='*'
for word in $(cat /proc/cmdline); do
  case "$word" in veska_filter=*) filter="${word#veska_filter=}" ;; esac
done

cd /tmp
VESKA_UART_GUEST=1 /serial_uart_test --device=/dev/ttyS1 --gtest_filter="$filter" --gtest_color=no
echo "veska-guest: exit status $? after $(cut -d' ' -f1 /proc/uptime) s"
poweroff -f
