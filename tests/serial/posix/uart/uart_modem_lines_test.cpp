// DTR and RTS after opening, for each way the port may drive them, and the flow-control
// settings, on a real 8250/16550A driver: read back with TIOCMGET and from the chip's MCR.
// QEMU's UART, with a socket at its far end, holds CTS, DSR and DCD on.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <ostream>
#include <string>

#include "line_settings_cases.h"
#include "serial/com_values.h"
#include "tty_readback.h"
#include "uart_test_support.h"

namespace {

class UartControlLines : public UartPortTest, public testing::WithParamInterface<ControlCase> {};

TEST_P(UartControlLines, AfterOpenDriverAndChipShowThem) {
  const ControlCase c = GetParam();
  ExpectControlLinesApplied(c, port, readBack);
  if (HasFatalFailure()) return;
  // What reached the chip.
  ASSERT_EQ(chip.Unavailable(), "");
  EXPECT_EQ((chip.ModemControl() & kMcrDtr) != 0, c.dtrOn);
  EXPECT_EQ((chip.ModemControl() & kMcrRts) != 0, c.rtsOn);
}

INSTANTIATE_TEST_SUITE_P(EveryControlValue, UartControlLines, testing::ValuesIn(EveryControlCase()),
                         CaseName<ControlCase>);

class UartFlowControl : public UartPortTest, public testing::WithParamInterface<FlowCase> {};

TEST_P(UartFlowControl, OpenAppliesItAndBytesStillFlow) {
  ExpectFlowControlApplied(GetParam(), port, readBack);
}

INSTANTIATE_TEST_SUITE_P(Settings, UartFlowControl, testing::ValuesIn(EveryFlowCase()),
                         CaseName<FlowCase>);

}  // namespace
