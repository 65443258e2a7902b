// The UART test program: runs only inside the QEMU guest booted by scripts/test-qemu.sh, on the
// device it is given. Anywhere else it refuses before any test, and so before any device, is
// touched.
#include <gtest/gtest.h>

#include <cstdio>

#include "guest_guard.h"
#include "uart_test_support.h"

namespace {
std::string& DevicePath() {
  static std::string path;
  return path;
}
}  // namespace

const std::string& DeviceUnderTest() { return DevicePath(); }
void SetDeviceUnderTest(const std::string& path) { DevicePath() = path; }

int main(int argc, char** argv) {
  const GuestEvidence evidence = GatherEvidence(argc, argv);
  if (const std::string reason = RefusalReason(evidence); !reason.empty()) {
    std::fprintf(
        stderr,
        "serial_uart_test: refusing to run: %s.\n"
        "It configures and writes to a serial device, so it runs only inside the QEMU guest "
        "that scripts/test-qemu.sh boots.\n",
        reason.c_str());
    return 2;
  }
  SetDeviceUnderTest(*evidence.device);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
