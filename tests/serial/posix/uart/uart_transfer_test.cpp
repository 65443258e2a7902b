// A short installer transfer over a real 8250/16550A driver, checked at the host end of the
// line: the far end reports what arrived. QEMU passes each byte to the host as the driver wrote
// it, so a 7-bit line's bytes arrive there as 8-bit bytes without their parity bit.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "far_end_link.h"
#include "serial/com_values.h"
#include "temp_dir.h"
#include "transfer/installer_transfer.h"
#include "uart_test_support.h"

namespace {

class QuietHost : public TransferHost {};

struct LineCase {
  const char* name;
  TDataBits data;
  TParityBits parity;
};

const LineCase kLines[] = {
    {"EightNoneOne", dbEight, prNone},
    {"SevenEvenOne", dbSeven, prEven},
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class UartTransfer : public UartPortTest, public testing::WithParamInterface<LineCase> {};

TEST_P(UartTransfer, TheInstallerArrivesAtTheHostEndByteForByte) {
  FarEndLink farEnd(DeviceUnderTest());
  farEnd.Collect();  // whatever earlier tests sent
  TempWorkingDir dir;
  dir.Write("VESKA.BAS", "10 REM VESKA\n20 PRINT \"INSTALL\"\r\n30 END");
  port.SetDataBits(GetParam().data);
  port.Parity().SetBits(GetParam().parity);
  QuietHost host;
  InstallerTransfer transfer(port, host);

  TransferOutcome outcome = TransferOutcome::Stopped;
  ASSERT_NO_THROW(outcome = transfer.Run(InstallerChoice::Veska));
  EXPECT_EQ(outcome, TransferOutcome::Sent);
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(farEnd.Collect(), "10 REM VESKA\r\n20 PRINT \"INSTALL\"\r\n30 END\r\n\x1a");
}

INSTANTIATE_TEST_SUITE_P(Lines, UartTransfer, testing::ValuesIn(kLines),
                         [](const testing::TestParamInfo<LineCase>& info) {
                           return info.param.name;
                         });

}  // namespace
