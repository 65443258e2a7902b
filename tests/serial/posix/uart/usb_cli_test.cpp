// veskasend-cli (the release build) in the guest, on the adapter: a whole transfer checked byte
// for byte at the host end, a real unplug mid-transfer and a run after the replug, and the port
// listing from the real sysfs of a real USB device.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "child_run.h"
#include "temp_dir.h"
#include "usb_far_end_link.h"
#include "usb_far_end_protocol.h"
#include "usb_test_support.h"

namespace {

using namespace std::chrono_literals;

class UsbCli : public testing::Test {
 protected:
  void SetUp() override { farEnd.Collect(); }
  void TearDown() override {
    if (!farEnd.Plugged()) farEnd.Replug();
    EXPECT_TRUE(WaitForAdapter(30s)) << DeviceUnderTest() << " did not come back";
  }
  ChildRun Cli(std::vector<std::string> args, std::chrono::milliseconds limit = 120s) {
    return RunChild(CliProgram(), args, limit);
  }

  UsbFarEndLink& farEnd = FarEnd();
  TempWorkingDir dir;
};

// Many lines without a pause, so the close comes while the adapter still has work: the closing
// 0x1A must not be lost.
TEST_F(UsbCli, SendsTheInstallerWithExactBytesAndTheEndOfFileByteLast) {
  dir.Write("VESKA.BAS", NumberedInstaller(300));
  const ChildRun run = Cli({"-p", DeviceUnderTest(), "--line-delay", "0", "-q"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(farEnd.Collect().bytes, NumberedLines(300) + "\x1a");
}

constexpr int kLines = 10;
constexpr int kCutAfter = 3;

TEST_F(UsbCli, UnplugMidTransferReportsTheWriteFailureAndExitsWithItsStatus) {
  dir.Write("VESKA.BAS", NumberedInstaller(kLines));
  farEnd.UnplugAfter(kCutAfter);
  const ChildRun run = Cli({"-p", DeviceUnderTest(), "--line-delay", "400", "-q"});
  EXPECT_FALSE(run.timedOut);
  EXPECT_LT(run.elapsed, 20s);
  EXPECT_EQ(run.status, 74);  // a write failed: the device may hold part of the program
  EXPECT_EQ(run.err,
            "veskasend-cli: " + DeviceUnderTest() + ": WriteFile function failed (Error: 5)\n");
  EXPECT_FALSE(farEnd.Plugged());
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(farEnd.Collect().bytes, NumberedLines(kCutAfter));
}

// A new run knows nothing of the cut: it sends the installer from its first line.
TEST_F(UsbCli, ReplugThenTheNextRunSendsEverything) {
  dir.Write("VESKA.BAS", NumberedInstaller(kLines));
  farEnd.UnplugAfter(kCutAfter);
  ASSERT_EQ(Cli({"-p", DeviceUnderTest(), "--line-delay", "400", "-q"}).status, 74);
  ASSERT_EQ(farEnd.Collect().bytes, NumberedLines(kCutAfter));
  farEnd.Replug();
  ASSERT_TRUE(WaitForAdapter(30s)) << DeviceUnderTest() << " did not come back";

  const ChildRun run = Cli({"-p", DeviceUnderTest(), "--line-delay", "0", "-q"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(farEnd.Collect().bytes, NumberedLines(kLines) + "\x1a");
}

// What the listing says of the adapter comes from the sysfs of the USB device that QEMU plugs in:
// its driver, vendor and product ids, and QEMU's strings (the serial number as the script sets
// it).
TEST_F(UsbCli, ListPortsShowsTheAdapterFromTheRealSysfs) {
  const ChildRun text = Cli({"--list-ports"}, 30s);
  ASSERT_EQ(text.status, 0) << text.err;
  const std::string expected = std::string("QEMU USB SERIAL (QEMU), USB 0403:6001, serial ") +
                               kUsbAdapterSerial + ", driver ftdi_sio";
  EXPECT_NE(text.out.find(DeviceUnderTest()), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(expected), std::string::npos) << text.out;

  const ChildRun json = Cli({"--list-ports", "--json"}, 30s);
  ASSERT_EQ(json.status, 0) << json.err;
  const std::string object = "{\"name\": \"" + DeviceUnderTest() +
                             "\", \"driver\": \"ftdi_sio\", \"usb_vendor_id\": \"0403\", "
                             "\"usb_product_id\": \"6001\", \"manufacturer\": \"QEMU\", "
                             "\"product\": \"QEMU USB SERIAL\", \"serial_number\": \"" +
                             kUsbAdapterSerial +
                             "\", \"friendly_name\": null, \"link_target\": null}";
  EXPECT_NE(json.out.find(object), std::string::npos) << json.out;
}

}  // namespace
