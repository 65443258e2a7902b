// Every line setting the Setup dialog offers, applied by Open to the kernel's ftdi_sio driving
// QEMU's FT232 adapter, and read back from the driver: character shapes, baud rates, the control
// lines at opening and flow control. What the driver alters, the port refuses with the program's
// line-state error, and the line keeps what it had.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <ostream>
#include <string>

#include "line_settings_cases.h"
#include "serial/com_values.h"
#include "tty_readback.h"
#include "usb_test_support.h"

namespace {

constexpr const char* kLineStateRefused = "SetCommState function failed (Error: 22)";

// ftdi_sio puts back the former word size when asked for 6 data bits (the chip has no such
// shape); it keeps 5, which it passes on for a card reader that needs it, although an FT232
// sends 8 then. Every parity and stop-bit choice it takes.
bool DriverKeepsShape(const Shape& s) { return s.data != dbSix; }

class UsbCharacterShape : public UsbPortTest, public testing::WithParamInterface<Shape> {};

TEST_P(UsbCharacterShape, OpenAppliesItOrRefusesWhatTheDriverAlters) {
  const Shape s = GetParam();
  const tcflag_t before = readBack.Termios().c_cflag & kShapeFlags;
  port.SetDataBits(s.data);
  port.Parity().SetBits(s.parity);
  port.SetStopBits(s.stop);
  const std::string error = ComErrorOf([&] { port.Open(); });
  if (!DriverKeepsShape(s)) {
    EXPECT_EQ(error, kLineStateRefused);
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(readBack.Termios().c_cflag & kShapeFlags, before);
    return;
  }
  ASSERT_EQ(error, "");
  EXPECT_EQ(readBack.Termios().c_cflag & kShapeFlags, ExpectedControlFlags(s));
  // The adapter still carries bytes in this shape.
  EXPECT_EQ(port.WriteStr(u"shape\r\n"), 7);
}

INSTANTIATE_TEST_SUITE_P(EveryDialogChoice, UsbCharacterShape, testing::ValuesIn(EveryShape()),
                         ShapeName);

// The FT232's baud generator (48 MHz / 16 over a 14-bit divisor with eighths) takes every rate
// of the dialog, and the driver reports the rate asked for. A custom rate too: 250000, which a
// 16550 cannot make.
struct BaudCase {
  TBaudRate rate;
  int custom;
  std::uint32_t lineSpeed;
};

const BaudCase kBaudCases[] = {
    {brCustom, 250000, 250000}, {br110, 0, 110},       {br300, 0, 300},       {br600, 0, 600},
    {br1200, 0, 1200},          {br2400, 0, 2400},     {br4800, 0, 4800},     {br9600, 0, 9600},
    {br14400, 0, 14400},        {br19200, 0, 19200},   {br38400, 0, 38400},   {br56000, 0, 56000},
    {br57600, 0, 57600},        {br115200, 0, 115200}, {br128000, 0, 128000}, {br256000, 0, 256000},
};

void PrintTo(const BaudCase& c, std::ostream* out) { *out << DisplayText(c.rate); }

class UsbBaudRate : public UsbPortTest, public testing::WithParamInterface<BaudCase> {};

TEST_P(UsbBaudRate, OpenAppliesItAndTheDriverReportsIt) {
  const BaudCase c = GetParam();
  if (c.custom != 0) port.SetCustomBaudRate(c.custom);
  port.SetBaudRate(c.rate);
  ASSERT_EQ(ComErrorOf([&] { port.Open(); }), "");
  const ProbedSpeed speed = readBack.Speed();
  ASSERT_TRUE(speed.ok);
  EXPECT_EQ(speed.output, c.lineSpeed);
  EXPECT_EQ(speed.input, c.lineSpeed);
  EXPECT_EQ(port.WriteStr(u"rate\r\n"), 6);
}

INSTANTIATE_TEST_SUITE_P(EveryDialogChoice, UsbBaudRate, testing::ValuesIn(kBaudCases),
                         [](const testing::TestParamInfo<BaudCase>& info) {
                           return info.param.rate == brCustom
                                      ? std::string("Custom250000")
                                      : "Baud" + std::string(DisplayText(info.param.rate));
                         });

// DTR and RTS after opening, as ftdi_sio reports them (TIOCMGET: its record of what it set in
// the adapter), for each way the port may drive them. QEMU's adapter, with a socket at its far
// end, holds CTS, DSR and DCD on.
class UsbControlLines : public UsbPortTest, public testing::WithParamInterface<ControlCase> {};

TEST_P(UsbControlLines, AfterOpenTheDriverShowsThem) {
  ExpectControlLinesApplied(GetParam(), port, readBack);
  if (HasFatalFailure()) return;
  // The adapter passes the far end's DCD on too.
  EXPECT_NE(readBack.ModemBits() & TIOCM_CD, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryControlValue, UsbControlLines, testing::ValuesIn(EveryControlCase()),
                         CaseName<ControlCase>);

// ftdi_sio hands RTS/CTS and XON/XOFF to the adapter and keeps the termios flags.
class UsbFlowControl : public UsbPortTest, public testing::WithParamInterface<FlowCase> {};

TEST_P(UsbFlowControl, OpenAppliesItAndBytesStillFlow) {
  ExpectFlowControlApplied(GetParam(), port, readBack);
}

INSTANTIATE_TEST_SUITE_P(Settings, UsbFlowControl, testing::ValuesIn(EveryFlowCase()),
                         CaseName<FlowCase>);

}  // namespace
