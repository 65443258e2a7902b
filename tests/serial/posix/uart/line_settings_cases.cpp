/*
 * Builds the tables of line settings and checks what the tty holds after a port has been opened
 * with them. The expected values are spelled out as termios flags and modem bits, and the checks
 * read them through a separate descriptor. Each check configures the port first and opens it
 * afterwards, so it must be given a closed port.
 */
#include "line_settings_cases.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include "guest_test_support.h"

// Stop bits change fastest and data bits slowest, so the shapes keep a fixed order from run to
// run.
std::vector<Shape> EveryShape() {
  std::vector<Shape> shapes;
  for (TDataBits d : AllValues<TDataBits>())
    for (TParityBits p : AllValues<TParityBits>())
      for (TStopBits s : AllValues<TStopBits>()) shapes.push_back({d, p, s});
  return shapes;
}

// Both tables are indexed by the enum's value, so their order must follow the enums. Test names
// may not hold a dot, hence Stop1_5 for one and a half stop bits.
std::string ShapeName(const testing::TestParamInfo<Shape>& info) {
  static const char* const kParity[] = {"None", "Odd", "Even", "Mark", "Space"};
  static const char* const kStop[] = {"Stop1", "Stop1_5", "Stop2"};
  return "Data" + std::to_string(DataBitCount(info.param.data)) + "_" + kParity[info.param.parity] +
         "_" + kStop[info.param.stop];
}

void PrintTo(const Shape& s, std::ostream* out) {
  *out << DisplayText(s.data) << " data bits, parity " << DisplayText(s.parity) << ", "
       << DisplayText(s.stop) << " stop bits";
}

// Indexed by enum value as well. CMSPAR fixes the parity bit, and PARODD then chooses mark over
// space. Size index 2 with parity index 2 and one stop bit gives CS7 | PARENB; two stop bits add
// CSTOPB.
tcflag_t ExpectedControlFlags(const Shape& s) {
  static const tcflag_t kSize[] = {CS5, CS6, CS7, CS8};
  static const tcflag_t kParity[] = {0, PARENB | PARODD, PARENB, PARENB | PARODD | CMSPAR,
                                     PARENB | CMSPAR};
  return kSize[s.data] | kParity[s.parity] | (s.stop == sbOneStopBit ? 0 : CSTOPB);
}

// Built at the first call, so test registrations that run during static initialisation elsewhere
// can already use it. The reference stays valid until the program ends.
const std::vector<ControlCase>& EveryControlCase() {
  static const std::vector<ControlCase> cases = {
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
  return cases;
}

void PrintTo(const ControlCase& c, std::ostream* out) { *out << c.name; }

void ExpectControlLinesApplied(const ControlCase& c, TComPort& port, const TtyReadBack& readBack) {
  port.FlowControl().SetControlDTR(c.dtr);
  port.FlowControl().SetControlRTS(c.rts);
  // A failed ASSERT leaves only this function; the calling test goes on. The lines are not read
  // after a failed open, when they would say nothing about the case.
  ASSERT_EQ(ComErrorOf([&] { port.Open(); }), "");

  const int bits = readBack.ModemBits();
  EXPECT_EQ((bits & TIOCM_DTR) != 0, c.dtrOn);
  EXPECT_EQ((bits & TIOCM_RTS) != 0, c.rtsOn);
  EXPECT_NE(bits & TIOCM_CTS, 0);
  EXPECT_NE(bits & TIOCM_DSR, 0);
}

// The flag columns hold the full expected value within their masks, so 0 means that the flags must
// be off, not that they are ignored.
const std::vector<FlowCase>& EveryFlowCase() {
  static const std::vector<FlowCase> cases = {
      {"RtsCts", [](TComPort& p) { p.FlowControl().SetFlowControl(fcHardware); }, CRTSCTS, 0, true,
       true},
      {"XonXoff", [](TComPort& p) { p.FlowControl().SetFlowControl(fcSoftware); }, 0, IXON | IXOFF,
       true, false},
      {"None", [](TComPort& p) { p.FlowControl().SetFlowControl(fcNone); }, 0, 0, true, false},
      // DSR output flow has no termios form: DTR is held on, nothing else changes.
      {"DtrDsr",
       [](TComPort& p) {
         // The preset comes first and the two single settings after it, all within one update.
         p.BeginUpdate();
         p.FlowControl().SetFlowControl(fcNone);
         p.FlowControl().SetOutDSRFlow(true);
         p.FlowControl().SetControlDTR(dtrHandshake);
         p.EndUpdate();
       },
       0, 0, true, false},
  };
  return cases;
}

void PrintTo(const FlowCase& c, std::ostream* out) { *out << c.name; }

void ExpectFlowControlApplied(const FlowCase& c, TComPort& port, const TtyReadBack& readBack) {
  c.set(port);
  ASSERT_EQ(ComErrorOf([&] { port.Open(); }), "");

  const termios t = readBack.Termios();
  EXPECT_EQ(t.c_cflag & CRTSCTS, c.controlFlags);
  // IXANY is in the mask although no case expects it, so a driver left with it set fails the
  // check.
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), c.inputFlags);
  // The start and stop characters are compared only when software flow control is expected, as
  // they have no effect otherwise.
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
