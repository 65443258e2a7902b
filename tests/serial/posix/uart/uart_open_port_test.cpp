// The open port on a real 8250/16550A driver: settings changed while open reach the chip at once
// (or at the end of the update bracket), a refused change leaves the line as it was, and the
// event watcher reports the output queue running empty.
#include <gtest/gtest.h>
#include <termios.h>

#include <cstdint>
#include <string>

#include "tty_readback.h"
#include "uart_test_support.h"

namespace {

class UartOpenPort : public UartPortTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(chip.Unavailable(), "");
    ASSERT_EQ(ComErrorOf([&] { port.Open(); }), "");
    ASSERT_EQ(Shape(), 0x03);  // 8N1
  }
  std::uint8_t Shape() const { return CharacterShape(chip.LineControl()); }
  std::uint32_t Speed() const { return readBack.Speed().output; }
};

TEST_F(UartOpenPort, EachChangeReachesTheChipAtOnce) {
  port.SetDataBits(dbSeven);
  EXPECT_EQ(Shape(), 0x02);
  port.Parity().SetBits(prEven);
  EXPECT_EQ(Shape(), 0x02 | kLcrParityOn | kLcrEvenParity);
  port.SetStopBits(sbTwoStopBits);
  EXPECT_EQ(Shape(), 0x02 | kLcrParityOn | kLcrEvenParity | kLcrStopBits);
  port.SetBaudRate(br19200);
  EXPECT_EQ(Speed(), 19200u);
  port.FlowControl().SetControlDTR(dtrDisable);
  EXPECT_EQ(chip.ModemControl() & kMcrDtr, 0);
  port.FlowControl().SetFlowControl(fcHardware);
  EXPECT_NE(readBack.Termios().c_cflag & CRTSCTS, 0u);
  EXPECT_NE(chip.ModemControl() & kMcrRts, 0);
}

TEST_F(UartOpenPort, InsideTheUpdateBracketNothingReachesTheChipUntilItsEnd) {
  port.BeginUpdate();
  port.SetDataBits(dbSix);
  port.Parity().SetBits(prMark);
  port.SetBaudRate(br38400);
  EXPECT_EQ(Shape(), 0x03);
  EXPECT_EQ(Speed(), 9600u);
  port.EndUpdate();
  EXPECT_EQ(Shape(), 0x01 | kLcrParityOn | kLcrStickParity);
  EXPECT_EQ(Speed(), 38400u);
}

TEST_F(UartOpenPort, ARefusedChangeRaisesTheLineStateErrorAndTheLineKeepsWhatItHad) {
  port.SetDataBits(dbSeven);
  port.Parity().SetBits(prOdd);
  const std::uint8_t before = Shape();
  EXPECT_EQ(ComErrorOf([&] { port.SetBaudRate(br256000); }),
            "SetCommState function failed (Error: 22)");
  EXPECT_EQ(port.BaudRate(), br256000);  // stored all the same
  EXPECT_TRUE(port.Connected());
  EXPECT_EQ(Shape(), before);
  EXPECT_EQ(Speed(), 9600u);
  // A shape change together with the refused speed, in one bracket, is refused as a whole.
  port.BeginUpdate();
  port.SetDataBits(dbFive);
  EXPECT_EQ(ComErrorOf([&] { port.EndUpdate(); }), "SetCommState function failed (Error: 22)");
  EXPECT_EQ(Shape(), before);
}

TEST_F(UartOpenPort, TheWatcherReportsTheOutputQueueEmptyAfterAWrite) {
  ExpectTheWatcherReportsTheOutputQueueEmpty(port);
}

}  // namespace
