// The USB test program: runs only inside the QEMU guest booted by scripts/test-qemu.sh, on the
// emulated FT232 adapter it is given. Anywhere else it refuses before any test, and so before
// any device, is touched.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string_view>
#include <thread>

#include "usb_far_end_link.h"
#include "usb_test_support.h"

namespace {
std::string& ControlPath() {
  static std::string path;
  return path;
}
std::string& CliPath() {
  static std::string path;
  return path;
}

// Takes --NAME=VALUE out of the arguments.
void TakeOption(int& argc, char** argv, std::string_view name, std::string& value) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with(name))
      value = arg.substr(name.size());
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;
}
}  // namespace

UsbFarEndLink& FarEnd() {
  static UsbFarEndLink link(ControlPath());
  return link;
}
const std::string& CliProgram() { return CliPath(); }

bool WaitForAdapter(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const int fd = ::open(DeviceUnderTest().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::string NumberedInstaller(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i)
    text += std::to_string(i * 10) + " PRINT \"LINE " + std::to_string(i) + "\"\n";
  return text;
}

std::string NumberedLines(int upTo) {
  std::string wire;
  for (int i = 1; i <= upTo; ++i)
    wire += std::to_string(i * 10) + " PRINT \"LINE " + std::to_string(i) + "\"\r\n";
  return wire;
}

int main(int argc, char** argv) {
  if (!StartInGuest(argc, argv, "serial_usb_test", "serial devices")) return 2;
  TakeOption(argc, argv, "--control=", ControlPath());
  TakeOption(argc, argv, "--cli=", CliPath());
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
