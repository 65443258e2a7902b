// The guard that keeps the UART test program off a host's serial devices.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <ostream>
#include <string>
#include <vector>

#include "guest_guard.h"

namespace {

// Evidence that passes every check. Each refused case spoils one sign of it, so a refusal can be
// put down to that sign alone.
GuestEvidence InTheGuest() {
  GuestEvidence e;
  e.device = "/dev/ttyS1";
  e.marker = kGuestMarkerValue;
  e.initName = kGuestInitName;
  e.parentPid = 1;
  e.kernelCommandLine =
      std::string("console=ttyS0 rdinit=/veskaguest ") + kGuestKernelWord + " quiet\n";
  return e;
}

// The lambdas in the table capture nothing, which lets them convert to this plain function
// pointer.
struct GuardCase {
  const char* name;
  void (*change)(GuestEvidence&);
  bool allowed;
};

// The first case changes nothing and proves that the starting evidence is accepted; without it the
// refusals would show little, since a guard that always refused would pass them all.
const GuardCase kCases[] = {
    {"EverySignPresent", [](GuestEvidence&) {}, true},
    {"NoDeviceNamed", [](GuestEvidence& e) { e.device.reset(); }, false},
    {"EmptyDeviceName", [](GuestEvidence& e) { e.device = ""; }, false},
    {"MarkerUnset", [](GuestEvidence& e) { e.marker.reset(); }, false},
    {"MarkerOtherValue", [](GuestEvidence& e) { e.marker = "yes"; }, false},
    {"HostInit", [](GuestEvidence& e) { e.initName = "systemd"; }, false},
    {"InitNameOnlyAPrefix", [](GuestEvidence& e) { e.initName = "veskaguest2"; }, false},
    {"GrandchildOfInit", [](GuestEvidence& e) { e.parentPid = 812; }, false},
    {"HostKernel",
     [](GuestEvidence& e) { e.kernelCommandLine = "BOOT_IMAGE=/vmlinuz root=/dev/sda1 ro\n"; },
     false},
    {"KernelWordOnlyInsideAnother",
     [](GuestEvidence& e) { e.kernelCommandLine = std::string("x") + kGuestKernelWord + "=0\n"; },
     false},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const GuardCase& c, std::ostream* out) { *out << c.name; }

class GuestGuard : public testing::TestWithParam<GuardCase> {};

TEST_P(GuestGuard, AllowsOnlyTheGuestWithANamedDevice) {
  GuestEvidence e = InTheGuest();
  GetParam().change(e);
  // The reason is printed on a mismatch and tells which check refused.
  const std::string reason = RefusalReason(e);
  EXPECT_EQ(reason.empty(), GetParam().allowed) << reason;
}

INSTANTIATE_TEST_SUITE_P(Cases, GuestGuard, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<GuardCase>& info) {
                           // The name becomes part of the test's name, so it must be unique in the
                           // table and hold only letters, digits or underscores.
                           return info.param.name;
                         });

// This very process runs on the host: with the marker set and a device named, the rest of what it
// sees still keeps it from the device.
TEST(GuestGuardOnThisHost, RefusesEvenWithTheMarkerAndADevice) {
  // The marker is set just for the gathering and removed before the first assertion, so a failing
  // ASSERT cannot leave it behind for later tests.
  setenv(kGuestMarkerVariable, kGuestMarkerValue, 1);
  // args owns the characters and must outlive argv, because GatherEvidence moves the pointers and
  // not the text.
  std::vector<std::string> args{"serial_uart_test", "--gtest_brief=1", "--device=/dev/ttyS1"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Counts the three arguments but not the closing null, as main's argc does.
  int argc = 3;
  const GuestEvidence e = GatherEvidence(argc, argv.data());
  unsetenv(kGuestMarkerVariable);
  ASSERT_TRUE(e.device.has_value());
  EXPECT_EQ(*e.device, "/dev/ttyS1");
  EXPECT_EQ(argc, 2);  // the device argument is taken out, the others stay
  EXPECT_STREQ(argv[1], "--gtest_brief=1");
  EXPECT_NE(RefusalReason(e), "");
}

}  // namespace
