/*
 * Keeps the device path that the guarded start accepts and gives it to the tests. StartInGuest
 * must succeed before a fixture is built, since the fixture reads the path in its constructor.
 */
#include "guest_test_support.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "guest_guard.h"
#include "port_test_support.h"

namespace {
// A function-local static is constructed on first use, whatever the order of static initialisation
// across files.
std::string& DevicePath() {
  static std::string path;
  return path;
}
}  // namespace

const std::string& DeviceUnderTest() { return DevicePath(); }

bool StartInGuest(int& argc, char** argv, const char* program, const char* touches) {
  const GuestEvidence evidence = GatherEvidence(argc, argv);
  if (const std::string reason = RefusalReason(evidence); !reason.empty()) {
    std::fprintf(stderr,
                 "%s: refusing to run: %s.\n"
                 "It configures and writes to %s, so it runs only inside the QEMU guest that "
                 "scripts/test-qemu.sh boots.\n",
                 program, reason.c_str(), touches);
    return false;
  }
  DevicePath() = *evidence.device;
  return true;
}

void ExpectTheWatcherReportsTheOutputQueueEmpty(TComPort& port) {
  using namespace std::chrono_literals;
  std::vector<std::string> log;
  LoggedLamps lamp("lamp", log, &port);
  UiLoop ui(port);
  lamp.Bind(&port);
  for (int write = 1; write <= 3; ++write) {
    log.clear();
    // The 18 is 16 visible characters and blanks plus CR and LF.
    EXPECT_EQ(port.WriteStr(u"10 PRINT \"VESKA\"\r\n"), 18);
    // Two entries end the wait early; the comparison below then checks their text and order, and
    // that no third came with them.
    EXPECT_TRUE(ui.PumpUntil([&] { return log.size() >= 2; }, 10s)) << "write " << write;
    EXPECT_EQ(log, (std::vector<std::string>{"lamp tx on", "lamp tx off"})) << "write " << write;
  }
  port.Close();
  lamp.Bind(nullptr);
}
