// What the device layer makes of the line-state record: read back from the pseudo-terminal,
// and, for what a pseudo-terminal cannot hold (parity, other sizes), from the mapping itself.
#include <gtest/gtest.h>

#include <termios.h>

#include <cerrno>
#include <functional>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "pty_pair.h"
#include "serial/com_device.h"
#include "serial/com_settings.h"
#include "serial/line_state.h"
#include "serial/posix/posix_termios.h"
#include "termios_probe.h"

namespace {

// Opens the slave end of a fresh pseudo-terminal through the device layer and reads the result
// back through the pair's own descriptor. Termios settings belong to the tty and not to a
// descriptor, so what the device sets there is seen here as well.
class LineStateOnPty : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests may use the device
  // without checking it for null.
  void SetUp() override {
    int code = 0;
    device = PlatformDeviceLayer().Open(pty.SlavePath(), code);
    ASSERT_NE(device, nullptr) << code;
  }
  // Takes the whole path of the port's settings: ComSettings to the line-state record, and the
  // record to the tty. The status converts to bool, true for success.
  DeviceStatus Apply(const ComSettings& s) { return device->SetLineState(BuildLineState(s)); }
  // EXPECT and not ASSERT, since ASSERT may stand only in a function returning void. A failed read
  // gives a zeroed termios, and the test is marked as failed.
  termios Read() {
    termios t{};
    EXPECT_EQ(tcgetattr(pty.SlaveFd(), &t), 0);
    return t;
  }
  PtyPair pty;
  // Declared after the pair and so destroyed before it: the device closes while its terminal still
  // exists.
  std::unique_ptr<ComDevice> device;
};

TEST_F(LineStateOnPty, StartSettingsGiveRawEightNoneOneWithXonXoff) {
  ASSERT_TRUE(Apply(ComSettings{}));
  const termios t = Read();
  // CSIZE is a field of several bits and not a flag, so the masked value is compared as a whole; a
  // test for nonzero would also pass for CS6 or CS7.
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_TRUE(t.c_cflag & CREAD);
  // With CLOCAL the tty ignores the modem's carrier line, which a plain three-wire link never
  // raises.
  EXPECT_TRUE(t.c_cflag & CLOCAL);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
  EXPECT_EQ(t.c_iflag & (IXANY | INPCK | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  // Any of these would change or hold back received bytes: ICANON gathers them into lines, ECHO
  // sends them back, ISIG turns some into signals.
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_cc[VSTART], 0x11);
  EXPECT_EQ(t.c_cc[VSTOP], 0x13);
  // With VMIN and VTIME both zero a read returns at once with what has arrived, or with 0 bytes
  // when nothing has.
  EXPECT_EQ(t.c_cc[VMIN], 0);
  EXPECT_EQ(t.c_cc[VTIME], 0);
  // Asked of the kernel as plain numbers, because the classic termios interface knows speeds as B
  // constants and has none for many rates.
  const ProbedSpeed speed = ProbeSpeed(pty.SlaveFd());
  ASSERT_TRUE(speed.ok);
  EXPECT_EQ(speed.output, 9600u);
  EXPECT_EQ(speed.input, 9600u);
}

struct SpeedCase {
  TBaudRate rate;
  // Takes effect with brCustom; the standard rates carry 0 here and must still give their own
  // speed.
  int custom;
  std::uint32_t expected;
};

// WithParamInterface and not TestWithParam: the fixture already derives from Test, and a second
// Test base would make the class ambiguous.
class SpeedOnPty : public LineStateOnPty, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedOnPty, ExactSpeedStandardOrNot) {
  ComSettings s;
  s.baudRate = GetParam().rate;
  s.customBaudRate = GetParam().custom;
  ASSERT_TRUE(Apply(s));
  const ProbedSpeed speed = ProbeSpeed(pty.SlaveFd());
  ASSERT_TRUE(speed.ok);
  EXPECT_EQ(speed.output, GetParam().expected);
  EXPECT_EQ(speed.input, GetParam().expected);
}

// Rates with a B constant (110, 19200, 115200) are mixed with rates that have none on Linux
// (14400, 56000, 128000, 31250), so both ways of setting a speed are taken. The custom 9600 is a
// standard speed reached by the custom route.
INSTANTIATE_TEST_SUITE_P(
    Rates, SpeedOnPty,
    ::testing::Values(SpeedCase{br110, 0, 110}, SpeedCase{br1200, 0, 1200},
                      SpeedCase{br14400, 0, 14400}, SpeedCase{br19200, 0, 19200},
                      SpeedCase{br56000, 0, 56000}, SpeedCase{br57600, 0, 57600},
                      SpeedCase{br115200, 0, 115200}, SpeedCase{br128000, 0, 128000},
                      SpeedCase{br256000, 0, 256000}, SpeedCase{brCustom, 9600, 9600},
                      SpeedCase{brCustom, 31250, 31250}, SpeedCase{brCustom, 250000, 250000}),
    [](const auto& info) {
      // The prefix keeps a custom rate apart from a standard one of the same number, as test names
      // within a suite must be unique: brCustom with 9600 gives Custom9600.
      return (info.param.rate == brCustom ? "Custom" : "Standard") +
             std::to_string(info.param.expected);
    });

// 256000 has no B constant on Linux and 4800 has one. The second call must replace the exact
// number left by the first, or the tty would stay at 256000.
TEST_F(LineStateOnPty, SpeedChangesBackFromCustomToStandard) {
  ComSettings s;
  s.baudRate = br256000;
  ASSERT_TRUE(Apply(s));
  s.baudRate = br4800;
  ASSERT_TRUE(Apply(s));
  EXPECT_EQ(ProbeSpeed(pty.SlaveFd()).output, 4800u);
}

struct FlagCase {
  std::string name;
  // Alters settings that start from the defaults, where XON/XOFF is on in both directions; the
  // expected flags below count on that.
  std::function<void(ComSettings&)> change;
  std::function<void(const termios&)> check;
};
// Names the case in test listings (ctest takes them from there).
void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }

class FlagsOnPty : public LineStateOnPty, public ::testing::WithParamInterface<FlagCase> {};

// Checks the flags the tty really holds after the call, not the ones that were asked for.
TEST_P(FlagsOnPty, TtyHoldsWhatTheSettingsAsk) {
  ComSettings s;
  GetParam().change(s);
  ASSERT_TRUE(Apply(s));
  GetParam().check(Read());
}

INSTANTIATE_TEST_SUITE_P(
    Flags, FlagsOnPty,
    ::testing::Values(
        FlagCase{"PresetNoneNoSoftwareFlow",
                 [](ComSettings& s) { WriteFlowControlPreset(s.flowControl, fcNone); },
                 [](const termios& t) {
                   // Both directions are on by default, so this holds only if the preset switches
                   // them off and the device clears the flags.
                   EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), 0u);
                   EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
                 }},
        FlagCase{"PresetHardwareRtsCts",
                 [](ComSettings& s) { WriteFlowControlPreset(s.flowControl, fcHardware); },
                 [](const termios& t) {
                   EXPECT_EQ(t.c_cflag & CRTSCTS, static_cast<tcflag_t>(CRTSCTS));
                   EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), 0u);
                 }},
        FlagCase{"OutputOnlySoftwareFlow", [](ComSettings& s) { s.flowControl.xonXoffIn = false; },
                 [](const termios& t) {
                   // IXON makes the tty pause its own output when the stop character comes in, so
                   // it stays when only the input side is switched off.
                   EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), static_cast<tcflag_t>(IXON));
                 }},
        FlagCase{"InputOnlySoftwareFlow", [](ComSettings& s) { s.flowControl.xonXoffOut = false; },
                 [](const termios& t) {
                   // IXOFF makes the tty send the stop character when its input fills up; it is
                   // the half that guards reception.
                   EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), static_cast<tcflag_t>(IXOFF));
                 }},
        FlagCase{"CtsFlowAlone", [](ComSettings& s) { s.flowControl.outCTSFlow = true; },
                 [](const termios& t) { EXPECT_TRUE(t.c_cflag & CRTSCTS); }},
        FlagCase{"TwoStopBits", [](ComSettings& s) { s.stopBits = sbTwoStopBits; },
                 [](const termios& t) { EXPECT_TRUE(t.c_cflag & CSTOPB); }},
        FlagCase{"OneAndAHalfStopBitsSentAsTwo",
                 [](ComSettings& s) { s.stopBits = sbOne5StopBits; },
                 [](const termios& t) { EXPECT_TRUE(t.c_cflag & CSTOPB); }},
        FlagCase{"ParityCheckTurnsOnInputChecking", [](ComSettings& s) { s.parity.check = true; },
                 [](const termios& t) { EXPECT_TRUE(t.c_iflag & INPCK); }},
        FlagCase{"OwnXonXoffCharacters",
                 [](ComSettings& s) {
                   // The settings hold 16-bit characters and c_cc holds bytes: of 0x0141 the low
                   // byte 0x41 is left, which is what the check expects for VSTART.
                   s.flowControl.xonChar = u'\u0141';
                   s.flowControl.xoffChar = u'B';
                 },
                 [](const termios& t) {
                   EXPECT_EQ(t.c_cc[VSTART], 0x41);
                   EXPECT_EQ(t.c_cc[VSTOP], 0x42);
                 }}),
    [](const auto& info) { return info.param.name; });

// A pseudo-terminal can only carry 8 data bits without parity: everything else is refused
// (either by the tty outright or found out by reading the settings back).
struct RefusalCase {
  std::string name;
  // Applied on top of settings the tty has already accepted, so the change alone is the reason for
  // the refusal.
  std::function<void(ComSettings&)> change;
};
// Names the case in test listings (ctest takes them from there).
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusedOnPty : public LineStateOnPty, public ::testing::WithParamInterface<RefusalCase> {};

// Sets a good state first, then tries the bad one. 19200 differs from the default 9600, so falling
// back to the defaults instead of the former state would show in the speed.
TEST_P(RefusedOnPty, FailsAndKeepsTheFormerLineState) {
  ComSettings good;
  good.baudRate = br19200;
  ASSERT_TRUE(Apply(good));
  ComSettings s = good;
  GetParam().change(s);
  const DeviceStatus status = Apply(s);
  EXPECT_FALSE(status);
  // A refusal found only by reading back comes with no errno of its own, yet a code must be
  // reported for it too.
  EXPECT_NE(status.systemCode, 0);
  const termios t = Read();
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & PARENB, 0u);
  // Nothing else of the refused record stays behind either.
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
  // The case that asks for 'S' as stop character would leave 0x53 here if its record were only
  // partly undone.
  EXPECT_EQ(t.c_cc[VSTOP], 0x13);
  EXPECT_EQ(ProbeSpeed(pty.SlaveFd()).output, 19200u);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedOnPty,
    ::testing::Values(RefusalCase{"FiveBits", [](ComSettings& s) { s.dataBits = dbFive; }},
                      RefusalCase{"SixBits", [](ComSettings& s) { s.dataBits = dbSix; }},
                      RefusalCase{"SevenBits", [](ComSettings& s) { s.dataBits = dbSeven; }},
                      RefusalCase{"OddParity", [](ComSettings& s) { s.parity.bits = prOdd; }},
                      RefusalCase{"EvenParity", [](ComSettings& s) { s.parity.bits = prEven; }},
                      RefusalCase{"MarkParity", [](ComSettings& s) { s.parity.bits = prMark; }},
                      RefusalCase{"SpaceParity", [](ComSettings& s) { s.parity.bits = prSpace; }},
                      RefusalCase{"ZeroSpeed",
                                  [](ComSettings& s) {
                                    // Speed 0 is no slow rate: in termios B0 means hanging up the
                                    // line, so it must not reach the tty.
                                    s.baudRate = brCustom;
                                    s.customBaudRate = 0;
                                  }},
                      // Refused together with changes the tty could take on their own.
                      RefusalCase{"ParityWithOtherRateAndNoFlowControl",
                                  [](ComSettings& s) {
                                    // The tty can take the 38400, the missing flow control and the
                                    // new stop character, but not the parity. The call must
                                    // therefore undo what was already accepted: afterwards the
                                    // speed is 19200 again, XON/XOFF is on and VSTOP is 0x13.
                                    s.parity.bits = prOdd;
                                    s.baudRate = br38400;
                                    WriteFlowControlPreset(s.flowControl, fcNone);
                                    s.flowControl.xoffChar = u'S';
                                  }},
                      RefusalCase{"ZeroSpeedWithNoFlowControl",
                                  [](ComSettings& s) {
                                    s.baudRate = brCustom;
                                    s.customBaudRate = 0;
                                    WriteFlowControlPreset(s.flowControl, fcNone);
                                  }}),
    [](const auto& info) { return info.param.name; });

// The mapping itself, for the settings a pseudo-terminal cannot hold.
struct MappingCase {
  std::string name;
  std::function<void(ComSettings&)> change;
  // Bits that must all be on after the mapping; cflagsClear names those that must all be off. Bits
  // in neither mask are not checked.
  tcflag_t cflagsSet;
  tcflag_t cflagsClear;
};
// Names the case in test listings (ctest takes them from there).
void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.name; }

class TermiosMapping : public ::testing::TestWithParam<MappingCase> {};

// Needs no tty: the mapping works on a termios in memory. The record starts with the deciding bits
// switched on, so a mapping that only adds flags and never clears them fails.
TEST_P(TermiosMapping, ControlFlags) {
  ComSettings s;
  GetParam().change(s);
  termios t{};
  t.c_cflag = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;  // all to be decided
  // No setting asks for these two, and the mapping must remove them from whatever the tty had
  // before.
  t.c_iflag = IXANY | ICRNL;
  ASSERT_TRUE(ApplyLineStateToTermios(BuildLineState(s), t));
  EXPECT_EQ(t.c_cflag & GetParam().cflagsSet, GetParam().cflagsSet);
  EXPECT_EQ(t.c_cflag & GetParam().cflagsClear, 0u);
  EXPECT_EQ(t.c_iflag & (IXANY | ICRNL), 0u);
}

// The size cases need both masks. On Linux CS5 is 0, so its set mask proves nothing and the clear
// mask, all of CSIZE, does the work; for CS7 (octal 40) the clear mask is octal 20, which tells it
// from CS8. Mark and space parity are both PARENB with CMSPAR, and PARODD tells them apart. The
// last case shows that the RTS handshake without CTS flow is enough for CRTSCTS.
INSTANTIATE_TEST_SUITE_P(
    Mapping, TermiosMapping,
    ::testing::Values(
        MappingCase{"FiveBits", [](ComSettings& s) { s.dataBits = dbFive; }, CS5, CSIZE & ~CS5},
        MappingCase{"SixBits", [](ComSettings& s) { s.dataBits = dbSix; }, CS6, CSIZE & ~CS6},
        MappingCase{"SevenBits", [](ComSettings& s) { s.dataBits = dbSeven; }, CS7, CSIZE & ~CS7},
        MappingCase{"NoParity", [](ComSettings&) {}, CS8, PARENB | PARODD | CMSPAR},
        MappingCase{"Odd", [](ComSettings& s) { s.parity.bits = prOdd; }, PARENB | PARODD, CMSPAR},
        MappingCase{"Even", [](ComSettings& s) { s.parity.bits = prEven; }, PARENB,
                    PARODD | CMSPAR},
        MappingCase{"Mark", [](ComSettings& s) { s.parity.bits = prMark; },
                    PARENB | CMSPAR | PARODD, 0},
        MappingCase{"Space", [](ComSettings& s) { s.parity.bits = prSpace; }, PARENB | CMSPAR,
                    PARODD},
        MappingCase{"OneStop", [](ComSettings&) {}, 0, CSTOPB | CRTSCTS},
        MappingCase{"RtsHandshakeAlone",
                    [](ComSettings& s) { s.flowControl.controlRTS = rtsHandshake; }, CRTSCTS, 0}),
    [](const auto& info) { return info.param.name; });

// The values go straight into the record. It is built anew before each one, so that just one field
// is wrong at a time and an earlier bad value cannot cause the later refusal.
TEST(TermiosMappingLimits, ValuesWithoutATermiosFormAreRefused) {
  LineState s = BuildLineState(ComSettings{});
  termios t{};
  s.ByteSize = 9;
  EXPECT_FALSE(ApplyLineStateToTermios(s, t));
  s = BuildLineState(ComSettings{});
  s.Parity = 5;
  EXPECT_FALSE(ApplyLineStateToTermios(s, t));
  s = BuildLineState(ComSettings{});
  s.StopBits = 3;
  EXPECT_FALSE(ApplyLineStateToTermios(s, t));
}

// tcsetattr reports success when it could make any of the changes asked for, so a dropped setting
// shows only by comparing the wanted record with the one read back. The comparison of the record
// with itself comes first, as a function that refuses everything would pass the rest.
TEST(TermiosReadBack, DroppedSettingIsNoticed) {
  termios wanted{};
  ASSERT_TRUE(ApplyLineStateToTermios(BuildLineState(ComSettings{}), wanted));
  EXPECT_TRUE(TermiosKeptLineState(wanted, wanted));
  struct Drop {
    const char* name;
    std::function<void(termios&)> drop;
  };
  // Each entry spoils one thing in a record made from the default settings. Some take away what
  // was asked (XON, the stop character), others add what was not (a second stop bit, IXANY,
  // CRTSCTS): both count as not kept.
  const Drop drops[] = {
      {"size", [](termios& t) { t.c_cflag = (t.c_cflag & ~CSIZE) | CS7; }},
      {"stop bits", [](termios& t) { t.c_cflag |= CSTOPB; }},
      {"xon", [](termios& t) { t.c_iflag &= ~IXON; }},
      {"ixany", [](termios& t) { t.c_iflag |= IXANY; }},
      {"rtscts", [](termios& t) { t.c_cflag |= CRTSCTS; }},
      {"vstop", [](termios& t) { t.c_cc[VSTOP] = 0; }},
  };
  for (const Drop& d : drops) {
    // A fresh copy each time, so the differences do not pile up and hide one that goes unnoticed.
    termios actual = wanted;
    d.drop(actual);
    EXPECT_FALSE(TermiosKeptLineState(wanted, actual)) << d.name;
  }
}

// Closing gives the tty back the settings it had when the port opened it: speed, flow control
// and the modes, whatever the port set meanwhile.
TEST(TermiosAtClose, TheSettingsFoundAtTheOpeningComeBack) {
  // Outlives the device in the block below. Its slave descriptor stays open, so the tty and its
  // settings last beyond the device's closing and can be read afterwards.
  PtyPair pty;
  termios before{};
  ASSERT_EQ(tcgetattr(pty.SlaveFd(), &before), 0);
  // The starting state is the opposite of what the port sets: no XON/XOFF, ICRNL, line mode and
  // echo on, CLOCAL off, 2400 instead of 9600. A setting that is not put back therefore shows in
  // the comparison.
  before.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
  before.c_iflag |= ICRNL;
  before.c_lflag |= ICANON | ECHO;
  before.c_cflag &= ~static_cast<tcflag_t>(CLOCAL);
  cfsetspeed(&before, B2400);
  ASSERT_EQ(tcsetattr(pty.SlaveFd(), TCSANOW, &before), 0);
  // Read again because the tty may not keep all it was given; the comparison is with what it
  // really held at the opening.
  ASSERT_EQ(tcgetattr(pty.SlaveFd(), &before), 0);
  {
    int code = 0;
    std::unique_ptr<ComDevice> device = PlatformDeviceLayer().Open(pty.SlavePath(), code);
    ASSERT_NE(device, nullptr) << code;
    ASSERT_TRUE(device->SetLineState(BuildLineState(ComSettings{})));
    termios during{};
    ASSERT_EQ(tcgetattr(pty.SlaveFd(), &during), 0);
    // Makes sure that the port did change the tty, as otherwise the comparison after closing would
    // pass without anything being restored.
    ASSERT_NE(during.c_iflag, before.c_iflag);
    ASSERT_EQ(ProbeSpeed(pty.SlaveFd()).output, 9600u);
  }
  // Read after the end of the block, where the unique_ptr has destroyed the device and so closed
  // the port.
  termios after{};
  ASSERT_EQ(tcgetattr(pty.SlaveFd(), &after), 0);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  // Compares all control characters at once, among them VMIN and VTIME, which the port sets to 0.
  EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0);
  EXPECT_EQ(ProbeSpeed(pty.SlaveFd()).output, 2400u);
}

}  // namespace
