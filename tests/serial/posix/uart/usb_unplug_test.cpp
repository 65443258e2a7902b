// A real unplug of the adapter mid-transfer (QEMU's device_del, which the kernel sees as the USB
// device leaving: ftdi_sio hangs the tty up), and a replug (device_add) after it. The host end
// unplugs once it has counted the chosen number of lines, so the cut falls between two lines.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "temp_dir.h"
#include "transfer/installer_transfer.h"
#include "usb_far_end_link.h"
#include "usb_test_support.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Counts the transfers that ended with everything sent, where the window would say "Done.".
class QuietHost : public TransferHost {
 public:
  int done = 0;
};

void RunCounted(InstallerTransfer& transfer, QuietHost& host) {
  if (transfer.Run(InstallerChoice::Veska) == TransferOutcome::Sent) ++host.done;
}

constexpr int kLines = 10;
constexpr int kCutAfter = 3;
// Long enough for QEMU to take the adapter away before the next line starts.
constexpr auto kLinePause = 400ms;
// What the transfer may take at most from its start to the failure: the lines before the cut
// with their pauses, and the time the guest's kernel needs to notice, generously.
constexpr auto kFailureBound = 20s;

// Every test leaves the adapter plugged in and its device there, whatever happened.
class UsbUnplugReplug : public testing::Test {
 protected:
  void SetUp() override {
    farEnd.Collect();
    dir.Write("VESKA.BAS", NumberedInstaller(kLines));
    port.SetPort(DeviceUnderTest());
    transfer.SetPacing({kLinePause, 0ms});
  }
  void TearDown() override {
    port.Close();
    if (!farEnd.Plugged()) farEnd.Replug();
    EXPECT_TRUE(WaitForAdapter(30s)) << DeviceUnderTest() << " did not come back";
  }
  // Runs a transfer that the host end cuts off after kCutAfter lines; returns its error.
  std::string TransferCutByUnplug(Clock::duration& took) {
    farEnd.UnplugAfter(kCutAfter);
    const auto start = Clock::now();
    const std::string error = ErrorOf([&] { RunCounted(transfer, host); });
    took = Clock::now() - start;
    return error;
  }

  UsbFarEndLink& farEnd = FarEnd();
  TempWorkingDir dir;
  TComPort port;
  QuietHost host;
  InstallerTransfer transfer{port, host};
};

TEST_F(UsbUnplugReplug, UnplugMidTransferFailsTheWriteAndSendsNothingMore) {
  Clock::duration took{};
  const std::string error = TransferCutByUnplug(took);
  EXPECT_EQ(error, "WriteFile function failed (Error: 5)");  // EIO: the tty was hung up
  EXPECT_LT(took, kFailureBound);
  EXPECT_EQ(host.done, 0);
  EXPECT_FALSE(port.Connected());  // the port closed itself: the device is gone
  EXPECT_TRUE(port.MayHoldCutLine());
  EXPECT_FALSE(farEnd.Plugged());
  std::this_thread::sleep_for(1s);  // anything late would arrive now
  EXPECT_EQ(farEnd.Collect().bytes, NumberedLines(kCutAfter));
}

TEST_F(UsbUnplugReplug, ReplugThenTheNextTransferEndsTheCutLineAndSendsEverything) {
  Clock::duration took{};
  ASSERT_EQ(TransferCutByUnplug(took), "WriteFile function failed (Error: 5)");
  ASSERT_EQ(farEnd.Collect().bytes, NumberedLines(kCutAfter));
  farEnd.Replug();
  ASSERT_TRUE(WaitForAdapter(30s)) << DeviceUnderTest() << " did not come back";

  transfer.SetPacing({0ms, 0ms});
  ASSERT_EQ(ErrorOf([&] { RunCounted(transfer, host); }), "");
  EXPECT_EQ(host.done, 1);
  EXPECT_FALSE(port.MayHoldCutLine());
  // The port cannot know how much of the failed write went out, so the line that may stand
  // open on the device is ended first.
  EXPECT_EQ(farEnd.Collect().bytes, "\r\n" + NumberedLines(kLines) + "\x1a");
}

}  // namespace
