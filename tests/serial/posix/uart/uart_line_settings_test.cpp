// Every character shape the Setup dialog offers, and every baud rate, applied by Open to a real
// 8250/16550A driver and read back from the driver (termios) and from the chip (LCR).
#include <gtest/gtest.h>
#include <termios.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "line_settings_cases.h"
#include "serial/com_values.h"
#include "tty_readback.h"
#include "uart_test_support.h"

namespace {

// What the chip's line control register should hold. With 5 data bits the 16550 makes its
// "2 stop bits" bit 1.5 stop bits.
std::uint8_t ExpectedLineControl(const Shape& s) {
  static const std::uint8_t kParity[] = {0x00, 0x08, 0x18, 0x28, 0x38};  // none odd even mark space
  const auto wordLength = static_cast<std::uint8_t>(DataBitCount(s.data) - 5);
  return wordLength | (s.stop == sbOneStopBit ? 0 : kLcrStopBits) | kParity[s.parity];
}

class UartCharacterShape : public UartPortTest, public testing::WithParamInterface<Shape> {};

TEST_P(UartCharacterShape, OpenAppliesItAndTheDriverAndChipHoldIt) {
  const Shape s = GetParam();
  port.SetDataBits(s.data);
  port.Parity().SetBits(s.parity);
  port.SetStopBits(s.stop);
  ASSERT_EQ(ComErrorOf([&] { port.Open(); }), "");
  ASSERT_TRUE(port.Connected());

  const termios t = readBack.Termios();
  EXPECT_EQ(t.c_cflag & kShapeFlags, ExpectedControlFlags(s));
  ASSERT_EQ(chip.Unavailable(), "");
  EXPECT_EQ(CharacterShape(chip.LineControl()), ExpectedLineControl(s));
  // The line still carries bytes in this shape.
  EXPECT_EQ(port.WriteStr(u"shape\r\n"), 7);
}

INSTANTIATE_TEST_SUITE_P(EveryDialogChoice, UartCharacterShape, testing::ValuesIn(EveryShape()),
                         ShapeName);

// The 16550's clock (1.8432 MHz) divided by 16 is its fastest rate: 115200; the chip runs at
// 115200 / divisor. Faster rates the driver replaces by the former speed, which the read-back
// refuses. For 56000 the driver reports what was asked while the chip runs at 57600.
struct BaudCase {
  TBaudRate rate;
  bool accepted;
  std::uint32_t lineSpeed;  // what the driver reports when accepted
  unsigned divisor;         // what the chip was given
};

const BaudCase kBaudCases[] = {
    {brCustom, true, 9600, 12}, {br110, true, 110, 1047},    {br300, true, 300, 384},
    {br600, true, 600, 192},    {br1200, true, 1200, 96},    {br2400, true, 2400, 48},
    {br4800, true, 4800, 24},   {br9600, true, 9600, 12},    {br14400, true, 14400, 8},
    {br19200, true, 19200, 6},  {br38400, true, 38400, 3},   {br56000, true, 56000, 2},
    {br57600, true, 57600, 2},  {br115200, true, 115200, 1}, {br128000, false, 0, 0},
    {br256000, false, 0, 0},
};

void PrintTo(const BaudCase& c, std::ostream* out) { *out << DisplayText(c.rate); }

class UartBaudRate : public UartPortTest, public testing::WithParamInterface<BaudCase> {};

TEST_P(UartBaudRate, OpenAppliesItOrRefusesItWithTheLineStateError) {
  const BaudCase c = GetParam();
  ASSERT_EQ(chip.Unavailable(), "");
  const unsigned divisorBefore = chip.Divisor();  // as an earlier opening left the line
  port.SetBaudRate(c.rate);
  const std::string error = ComErrorOf([&] { port.Open(); });
  if (!c.accepted) {
    EXPECT_EQ(error, "SetCommState function failed (Error: 22)");
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(chip.Divisor(), divisorBefore);
    return;
  }
  ASSERT_EQ(error, "");
  const ProbedSpeed speed = readBack.Speed();
  ASSERT_TRUE(speed.ok);
  EXPECT_EQ(speed.output, c.lineSpeed);
  EXPECT_EQ(speed.input, c.lineSpeed);
  EXPECT_EQ(chip.Divisor(), c.divisor);
}

INSTANTIATE_TEST_SUITE_P(EveryDialogChoice, UartBaudRate, testing::ValuesIn(kBaudCases),
                         [](const testing::TestParamInfo<BaudCase>& info) {
                           return info.param.rate == brCustom
                                      ? std::string("Custom")
                                      : "Baud" + std::string(DisplayText(info.param.rate));
                         });

}  // namespace
