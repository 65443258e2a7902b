// Installer transfers through the kernel's ftdi_sio and QEMU's FT232, checked at the host end of
// the adapter: the bytes, the closing 0x1A included, and the pause after each line as the host
// end saw it.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "serial/com_values.h"
#include "temp_dir.h"
#include "transfer/installer_transfer.h"
#include "usb_far_end_link.h"
#include "usb_test_support.h"

namespace {

using namespace std::chrono_literals;

// Counts the transfers that ended with everything sent, where the window would say "Done.".
class QuietHost : public TransferHost {
 public:
  int done = 0;
};

void RunCounted(InstallerTransfer& transfer, QuietHost& host) {
  if (transfer.Run(InstallerChoice::Veska) == TransferOutcome::Sent) ++host.done;
}

struct LineCase {
  const char* name;
  TDataBits data;
  TParityBits parity;
  TStopBits stop;
};

const LineCase kLines[] = {
    {"EightNoneOne", dbEight, prNone, sbOneStopBit},
    {"SevenEvenTwo", dbSeven, prEven, sbTwoStopBits},
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class UsbTransfer : public UsbPortTest, public testing::WithParamInterface<LineCase> {};

TEST_P(UsbTransfer, TheInstallerArrivesAtTheHostEndByteForByte) {
  UsbFarEndLink& farEnd = FarEnd();
  farEnd.Collect();
  TempWorkingDir dir;
  dir.Write("VESKA.BAS", "10 REM VESKA\n20 PRINT \"INSTALL\"\r\n30 END");
  port.SetDataBits(GetParam().data);
  port.Parity().SetBits(GetParam().parity);
  port.SetStopBits(GetParam().stop);
  QuietHost host;
  InstallerTransfer transfer(port, host);

  ASSERT_NO_THROW(RunCounted(transfer, host));
  EXPECT_EQ(host.done, 1);
  EXPECT_FALSE(port.Connected());
  // QEMU hands the host each byte as the driver wrote it: a 7-bit line's bytes without parity.
  EXPECT_EQ(farEnd.Collect().bytes, "10 REM VESKA\r\n20 PRINT \"INSTALL\"\r\n30 END\r\n\x1a");
}

INSTANTIATE_TEST_SUITE_P(Lines, UsbTransfer, testing::ValuesIn(kLines),
                         [](const testing::TestParamInfo<LineCase>& info) {
                           return info.param.name;
                         });

// The pause after a line starts when the driver reports the line sent; the host end must see
// it whole between that line's end and the next line's start.
TEST(UsbPacing, ThePauseAfterEachLineIsNotCutShortAtTheHostEnd) {
  UsbFarEndLink& farEnd = FarEnd();
  farEnd.Collect();
  TempWorkingDir dir;
  dir.Write("VESKA.BAS", "10 REM ONE\n20 REM TWO\n30 REM THREE\n40 REM FOUR\n50 END\n");
  TComPort port;
  port.SetPort(DeviceUnderTest());
  QuietHost host;
  InstallerTransfer transfer(port, host);
  constexpr auto kPause = 400ms;
  transfer.SetPacing({kPause, 0ms});
  ASSERT_NO_THROW(RunCounted(transfer, host));

  const UsbFarEndLink::Report report = farEnd.Collect();
  EXPECT_EQ(report.bytes,
            "10 REM ONE\r\n20 REM TWO\r\n30 REM THREE\r\n40 REM FOUR\r\n50 END\r\n\x1a");
  ASSERT_EQ(report.lines.size(), 5u);
  for (std::size_t i = 1; i < report.lines.size(); ++i) {
    const auto gapUs = report.lines[i].firstUs - report.lines[i - 1].endUs;
    // Well under the pause: the far end may read one line's end late on a loaded machine and
    // the next line's start on time. No upper bound, which such a machine could break.
    EXPECT_GE(gapUs, std::chrono::microseconds(kPause).count() * 6 / 10) << "before line " << i + 1;
  }
}

}  // namespace
