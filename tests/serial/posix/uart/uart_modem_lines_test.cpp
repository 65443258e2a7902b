// DTR and RTS after opening, for each way the port may drive them, and the flow-control
// settings, on a real 8250/16550A driver: read back with TIOCMGET and from the chip's MCR.
// QEMU's UART, with a socket at its far end, holds CTS, DSR and DCD on.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <ostream>
#include <string>

#include "serial/com_values.h"
#include "tty_readback.h"
#include "uart_test_support.h"

namespace {

struct ControlCase {
  const char* name;
  TDTRFlowControl dtr;
  TRTSFlowControl rts;
  bool dtrOn;
  bool rtsOn;
};

// Handshake and toggle modes hold their line on (a POSIX driver cannot hand DTR handshaking or
// RTS toggling to the port).
const ControlCase kControlCases[] = {
    {"DtrDisable_RtsDisable", dtrDisable, rtsDisable, false, false},
    {"DtrDisable_RtsEnable", dtrDisable, rtsEnable, false, true},
    {"DtrDisable_RtsHandshake", dtrDisable, rtsHandshake, false, true},
    {"DtrDisable_RtsToggle", dtrDisable, rtsToggle, false, true},
    {"DtrEnable_RtsDisable", dtrEnable, rtsDisable, true, false},
    {"DtrEnable_RtsEnable", dtrEnable, rtsEnable, true, true},
    {"DtrEnable_RtsHandshake", dtrEnable, rtsHandshake, true, true},
    {"DtrEnable_RtsToggle", dtrEnable, rtsToggle, true, true},
    {"DtrHandshake_RtsDisable", dtrHandshake, rtsDisable, true, false},
    {"DtrHandshake_RtsEnable", dtrHandshake, rtsEnable, true, true},
    {"DtrHandshake_RtsHandshake", dtrHandshake, rtsHandshake, true, true},
    {"DtrHandshake_RtsToggle", dtrHandshake, rtsToggle, true, true},
};

void PrintTo(const ControlCase& c, std::ostream* out) { *out << c.name; }

class UartControlLines : public UartPortTest, public testing::WithParamInterface<ControlCase> {};

TEST_P(UartControlLines, AfterOpenDriverAndChipShowThem) {
  const ControlCase c = GetParam();
  port.FlowControl().SetControlDTR(c.dtr);
  port.FlowControl().SetControlRTS(c.rts);
  ASSERT_EQ(ComErrorOf([&] { port.Open(); }), "");

  const int bits = readBack.ModemBits();
  EXPECT_EQ((bits & TIOCM_DTR) != 0, c.dtrOn);
  EXPECT_EQ((bits & TIOCM_RTS) != 0, c.rtsOn);
  // The far end's lines as QEMU presents them: all on.
  EXPECT_NE(bits & TIOCM_CTS, 0);
  EXPECT_NE(bits & TIOCM_DSR, 0);
  ASSERT_EQ(chip.Unavailable(), "");
  EXPECT_EQ((chip.ModemControl() & kMcrDtr) != 0, c.dtrOn);
  EXPECT_EQ((chip.ModemControl() & kMcrRts) != 0, c.rtsOn);
}

INSTANTIATE_TEST_SUITE_P(EveryControlValue, UartControlLines, testing::ValuesIn(kControlCases),
                         [](const testing::TestParamInfo<ControlCase>& info) {
                           return info.param.name;
                         });

// Flow control as the dialog's presets set it, and DTR/DSR flow (a custom setting).
struct FlowCase {
  const char* name;
  void (*set)(TComPort&);
  tcflag_t controlFlags;  // of CRTSCTS
  tcflag_t inputFlags;    // of IXON | IXOFF
  bool dtrOn;
  bool rtsOn;
};

const FlowCase kFlowCases[] = {
    {"RtsCts", [](TComPort& p) { p.FlowControl().SetFlowControl(fcHardware); }, CRTSCTS, 0, true,
     true},
    {"XonXoff", [](TComPort& p) { p.FlowControl().SetFlowControl(fcSoftware); }, 0, IXON | IXOFF,
     true, false},
    {"None", [](TComPort& p) { p.FlowControl().SetFlowControl(fcNone); }, 0, 0, true, false},
    // DSR output flow has no termios form: DTR is held on, nothing else changes.
    {"DtrDsr",
     [](TComPort& p) {
       p.BeginUpdate();
       p.FlowControl().SetFlowControl(fcNone);
       p.FlowControl().SetOutDSRFlow(true);
       p.FlowControl().SetControlDTR(dtrHandshake);
       p.EndUpdate();
     },
     0, 0, true, false},
};

void PrintTo(const FlowCase& c, std::ostream* out) { *out << c.name; }

class UartFlowControl : public UartPortTest, public testing::WithParamInterface<FlowCase> {};

TEST_P(UartFlowControl, OpenAppliesItAndBytesStillFlow) {
  const FlowCase c = GetParam();
  c.set(port);
  ASSERT_EQ(ComErrorOf([&] { port.Open(); }), "");

  const termios t = readBack.Termios();
  EXPECT_EQ(t.c_cflag & CRTSCTS, c.controlFlags);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), c.inputFlags);
  if (c.inputFlags != 0) {
    EXPECT_EQ(t.c_cc[VSTART], 0x11);
    EXPECT_EQ(t.c_cc[VSTOP], 0x13);
  }
  const int bits = readBack.ModemBits();
  EXPECT_EQ((bits & TIOCM_DTR) != 0, c.dtrOn);
  EXPECT_EQ((bits & TIOCM_RTS) != 0, c.rtsOn);
  // With CTS on at the far end, hardware flow lets the bytes go.
  EXPECT_EQ(port.WriteStr(u"flow\r\n"), 6);
}

INSTANTIATE_TEST_SUITE_P(Settings, UartFlowControl, testing::ValuesIn(kFlowCases),
                         [](const testing::TestParamInfo<FlowCase>& info) {
                           return info.param.name;
                         });

}  // namespace
