// The UART test program: runs only inside the QEMU guest booted by scripts/test-qemu.sh, on the
// device it is given. Anywhere else it refuses before any test, and so before any device, is
// touched.
#include <gtest/gtest.h>

#include "guest_test_support.h"

int main(int argc, char** argv) {
  if (!StartInGuest(argc, argv, "serial_uart_test", "a serial device")) return 2;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
