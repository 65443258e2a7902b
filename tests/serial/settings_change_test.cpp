// Changing settings on a closed and an open port: which step runs, the update bracket, presets,
// and changing the port's name while it is open.
#include <gtest/gtest.h>

#include <termios.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <ostream>
#include <thread>
#include <string>
#include <vector>

#include "port_test_support.h"
#include "pty_pair.h"
#include "serial/com_port.h"
#include "termios_probe.h"

using namespace std::chrono_literals;

namespace {

using Log = std::vector<std::string>;

// How often each of the three configuration steps ran.
struct Steps {
  // Counted() and the brace lists in the tests fill these by position, so their order has to stay
  // queue, line, timeouts.
  int queue, line, timeouts;
  bool operator==(const Steps&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints the three
// counts by name instead of raw bytes.
void PrintTo(const Steps& s, std::ostream* os) {
  *os << "{queue " << s.queue << ", line " << s.line << ", timeouts " << s.timeouts << "}";
}

// Puts a port on a pseudo-terminal through a device layer that counts its operations and can be
// told to fail them. Tests can therefore check both which steps ran and what reached the terminal.
class SettingsChangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pty.StartRecording();
    port.SetPort(pty.SlavePath());
    lamp.Bind(&port);
  }
  // The counts add up from the start of the test or the last layer.ResetCounts(), so a test that
  // opens the port first resets them before the change it measures.
  Steps Counted() const {
    return {layer.Count(DeviceOp::SetQueueSizes), layer.Count(DeviceOp::SetLineState),
            layer.Count(DeviceOp::SetTimeouts)};
  }
  // Asks the terminal itself rather than the port's settings, so a value that was stored but not
  // applied shows up as a difference.
  std::uint32_t LineSpeed() { return ProbeSpeed(pty.SlaveFd()).output; }

  // Order matters here: port is built on layer, and lamp takes log and the port's address, so each
  // has to be declared after what it uses. Destruction then runs the other way round.
  PtyPair pty;
  FaultyDeviceLayer layer;
  TComPort port{layer};
  UiLoop ui{port};
  Log log;
  LoggedLamps lamp{"lamp", log, &port};
};

struct StepCase {
  std::string name;
  std::function<void(TComPort&)> change;
  // Each is 0 or 1. They hold for a change made outside a bracket; at the end of a bracket all
  // three steps run whatever the row says.
  int queue, line, timeouts;  // steps that must run once on an open port
};
// Names the case in test listings (ctest takes them from there).
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class SettingStepTest : public SettingsChangeTest,
                        public ::testing::WithParamInterface<StepCase> {};

TEST_P(SettingStepTest, ClosedPortOnlyStores) {
  GetParam().change(port);
  EXPECT_EQ(Counted(), (Steps{0, 0, 0}));
}

// Opening configures the line too, so the counts are reset after Open() to leave only what the
// setter caused.
TEST_P(SettingStepTest, OpenPortRunsItsOwnStepOnce) {
  port.Open();
  layer.ResetCounts();
  GetParam().change(port);
  EXPECT_EQ(Counted(), (Steps{GetParam().queue, GetParam().line, GetParam().timeouts}));
}

// The last expectation is the same for every row, even those such as SameBaudRate that run no step
// by themselves: EndUpdate does not track what was changed.
TEST_P(SettingStepTest, InsideTheBracketNothingRunsUntilItEnds) {
  port.Open();
  layer.ResetCounts();
  port.BeginUpdate();
  GetParam().change(port);
  EXPECT_EQ(Counted(), (Steps{0, 0, 0}));
  port.EndUpdate();
  EXPECT_EQ(Counted(), (Steps{1, 1, 1}));
}

// The "Same" rows rely on the port's defaults, such as 9600 baud and a write multiplier of 100,
// and must follow if those change. Buffer sizes round down to even: 1025 becomes 1024, the size
// already held, so no step runs, while 511 is a real change. Writing a preset runs the line step
// even when it equals the current one, unlike writing an equal single value.
INSTANTIATE_TEST_SUITE_P(
    Settings, SettingStepTest,
    ::testing::Values(
        StepCase{"BaudRate", [](TComPort& p) { p.SetBaudRate(br19200); }, 0, 1, 0},
        StepCase{"CustomBaudRate", [](TComPort& p) { p.SetCustomBaudRate(4800); }, 0, 1, 0},
        StepCase{"StopBits", [](TComPort& p) { p.SetStopBits(sbTwoStopBits); }, 0, 1, 0},
        StepCase{"DiscardNull", [](TComPort& p) { p.SetDiscardNull(false); }, 0, 1, 0},
        StepCase{"EventChar", [](TComPort& p) { p.SetEventChar(u'\n'); }, 0, 1, 0},
        StepCase{"ParityCheck", [](TComPort& p) { p.Parity().SetCheck(true); }, 0, 1, 0},
        StepCase{"ParityReplaceChar", [](TComPort& p) { p.Parity().SetReplaceChar(u'?'); }, 0, 1,
                 0},
        StepCase{"OutDSRFlow", [](TComPort& p) { p.FlowControl().SetOutDSRFlow(true); }, 0, 1, 0},
        StepCase{"XonChar", [](TComPort& p) { p.FlowControl().SetXonChar(u'q'); }, 0, 1, 0},
        StepCase{"ControlDTR", [](TComPort& p) { p.FlowControl().SetControlDTR(dtrDisable); }, 0, 1,
                 0},
        StepCase{"PresetNone", [](TComPort& p) { p.FlowControl().SetFlowControl(fcNone); }, 0, 1,
                 0},
        StepCase{"PresetCustom", [](TComPort& p) { p.FlowControl().SetFlowControl(fcCustom); }, 0,
                 1, 0},
        StepCase{"PresetUnchanged", [](TComPort& p) { p.FlowControl().SetFlowControl(fcSoftware); },
                 0, 1, 0},
        StepCase{"InputSize", [](TComPort& p) { p.Buffer().SetInputSize(2048); }, 1, 0, 0},
        StepCase{"OutputSize", [](TComPort& p) { p.Buffer().SetOutputSize(511); }, 1, 0, 0},
        StepCase{"WriteConstant", [](TComPort& p) { p.Timeouts().SetWriteTotalConstant(50); }, 0, 0,
                 1},
        StepCase{"ReadInterval", [](TComPort& p) { p.Timeouts().SetReadInterval(10); }, 0, 0, 1},
        StepCase{"SameBaudRate", [](TComPort& p) { p.SetBaudRate(br9600); }, 0, 0, 0},
        StepCase{"SameXonXoffOut", [](TComPort& p) { p.FlowControl().SetXonXoffOut(true); }, 0, 0,
                 0},
        StepCase{"SameOddSizeRoundsToSame", [](TComPort& p) { p.Buffer().SetInputSize(1025); }, 0,
                 0, 0},
        StepCase{"SameTimeout", [](TComPort& p) { p.Timeouts().SetWriteTotalMultiplier(100); }, 0,
                 0, 0},
        StepCase{"Events", [](TComPort& p) { p.SetEvents(TComEvents{evTxEmpty}); }, 0, 0, 0}),
    [](const auto& info) { return info.param.name; });

// Three moments are covered: 56000 is stored while closed and applied by Open, 128000 is applied
// by the setter, and 14400 waits for EndUpdate, the line staying at 128000 until then.
TEST_F(SettingsChangeTest, BaudRateReachesTheLineAtOnceWhenOpenAtOpenWhenClosed) {
  port.SetBaudRate(br56000);
  port.Open();
  EXPECT_EQ(LineSpeed(), 56000u);
  port.SetBaudRate(br128000);
  EXPECT_EQ(LineSpeed(), 128000u);
  port.BeginUpdate();
  port.SetBaudRate(br14400);
  EXPECT_EQ(LineSpeed(), 128000u);
  port.EndUpdate();
  EXPECT_EQ(LineSpeed(), 14400u);
}

TEST_F(SettingsChangeTest, CustomRateRunsAtCustomBaudRateWithNominalZero) {
  port.SetBaudRate(brCustom);
  EXPECT_EQ(NominalBaudRate(port.BaudRate()), 0);
  port.Open();
  // No custom rate was set in this test, so 9600 is the port's default custom rate, not a fallback
  // for the nominal zero.
  EXPECT_EQ(LineSpeed(), 9600u);
}

TEST_F(SettingsChangeTest, BracketAppliesTheCombinationOnlyAtItsEnd) {
  port.Open();
  layer.ResetCounts();
  port.BeginUpdate();
  port.SetBaudRate(br38400);
  port.SetStopBits(sbTwoStopBits);
  port.FlowControl().SetFlowControl(fcNone);
  port.Buffer().SetInputSize(4096);
  port.Timeouts().SetWriteTotalConstant(10);
  port.EndUpdate();
  EXPECT_EQ(Counted(), (Steps{1, 1, 1}));
  ComSettings expected = port.Settings();
  // Compares the whole line state handed to the layer with one built from the final settings, so a
  // field left at an intermediate value would fail here. The termios checks below then confirm
  // that the terminal took it.
  EXPECT_EQ(layer.LastLineState(), BuildLineState(expected));
  EXPECT_EQ(layer.LastTimeouts().WriteTotalTimeoutConstant, 10u);
  termios t{};
  ASSERT_EQ(tcgetattr(pty.SlaveFd(), &t), 0);
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
  EXPECT_EQ(LineSpeed(), 38400u);
}

TEST_F(SettingsChangeTest, NestedBracketsApplyOnlyAtTheOutermostEnd) {
  port.Open();
  layer.ResetCounts();
  port.BeginUpdate();
  port.BeginUpdate();
  port.SetBaudRate(br2400);
  port.EndUpdate();
  EXPECT_EQ(Counted(), (Steps{0, 0, 0}));
  port.EndUpdate();
  EXPECT_EQ(Counted(), (Steps{1, 1, 1}));
  // A stray EndUpdate does nothing.
  port.EndUpdate();
  EXPECT_EQ(Counted(), (Steps{1, 1, 1}));
  // A bracket with no change still applies all three steps once.
  port.BeginUpdate();
  port.EndUpdate();
  // Two, not one, because the counts were not reset after the first bracket.
  EXPECT_EQ(Counted(), (Steps{2, 2, 2}));
}

TEST_F(SettingsChangeTest, BracketOnAClosedPortAppliesNothing) {
  port.BeginUpdate();
  port.SetBaudRate(br2400);
  port.EndUpdate();
  EXPECT_EQ(Counted(), (Steps{0, 0, 0}));
}

TEST_F(SettingsChangeTest, OpenInsideTheBracketConfiguresNothingUntilItEnds) {
  port.BeginUpdate();
  port.Open();
  EXPECT_TRUE(port.Connected());
  EXPECT_EQ(Counted(), (Steps{0, 0, 0}));
  // Listeners hear of the connection at Open, before any setting has been applied to the line.
  EXPECT_EQ(log, (Log{"lamp conn on"}));
  port.EndUpdate();
  EXPECT_EQ(Counted(), (Steps{1, 1, 1}));
}

TEST_F(SettingsChangeTest, RefusedChangeKeepsTheNewValueAndTheLinesFormerState) {
  port.SetBaudRate(br19200);
  port.Open();
  try {
    // A Linux pseudo-terminal keeps 8 data bits whatever is asked, which makes 7 a dependable way
    // to get a refusal.
    port.SetDataBits(dbSeven);
    FAIL() << "no error raised";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Code(), 7);
  }
  // The setter stores its value before applying it and does not take it back on failure, so
  // settings and line differ from here on.
  EXPECT_EQ(port.DataBits(), dbSeven);
  EXPECT_TRUE(port.Connected());
  termios t{};
  ASSERT_EQ(tcgetattr(pty.SlaveFd(), &t), 0);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(LineSpeed(), 19200u);
  EXPECT_EQ(port.WriteStr(u"on"), 2);
}

// The dialog writes its choices in one bracket: when the line refuses the combination, the open
// line keeps running as before, none of the new values half applied.
TEST_F(SettingsChangeTest, RefusedBracketLeavesTheOpenLineAsItWas) {
  port.Open();
  port.BeginUpdate();
  port.SetBaudRate(br38400);
  // Parity is the one choice the pseudo-terminal does not take. The speed and flow control around
  // it would be accepted alone, so they show whether the refusal undoes the whole set.
  port.Parity().SetBits(prEven);
  port.FlowControl().SetFlowControl(fcNone);
  try {
    port.EndUpdate();
    FAIL() << "no error raised";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Code(), 7);
  }
  EXPECT_EQ(port.FlowControl().FlowControl(), fcNone);
  EXPECT_TRUE(port.Connected());
  termios t{};
  ASSERT_EQ(tcgetattr(pty.SlaveFd(), &t), 0);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
  EXPECT_EQ(t.c_cflag & PARENB, 0u);
  EXPECT_EQ(LineSpeed(), 9600u);
}

TEST_F(SettingsChangeTest, FailingTimeoutAndQueueStepsRaiseTheirErrors) {
  port.Open();
  // The faults are set only after Open(), whose own configuration would otherwise run into them.
  layer.SetFault(DeviceOp::SetTimeouts, EINVAL);
  layer.SetFault(DeviceOp::SetQueueSizes, ENOMEM);
  try {
    port.Timeouts().SetWriteTotalConstant(1);
    FAIL() << "no error raised";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Code(), 8);
    EXPECT_EQ(e.WinCode(), EINVAL);
  }
  EXPECT_EQ(port.Timeouts().WriteTotalConstant(), 1);
  try {
    port.Buffer().SetInputSize(33);
    FAIL() << "no error raised";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Code(), 9);
    EXPECT_EQ(e.WinCode(), ENOMEM);
  }
  // 33 was rounded down to 32 and stored although the step failed, as with the timeout above.
  EXPECT_EQ(port.Buffer().InputSize(), 32);
  EXPECT_TRUE(port.Connected());
}

TEST_F(SettingsChangeTest, PresetsThroughThePort) {
  EXPECT_EQ(port.FlowControl().FlowControl(), fcSoftware);
  port.FlowControl().SetFlowControl(fcNone);
  EXPECT_FALSE(port.FlowControl().XonXoffIn());
  EXPECT_FALSE(port.FlowControl().XonXoffOut());
  EXPECT_EQ(port.FlowControl().ControlDTR(), dtrEnable);
  port.FlowControl().SetFlowControl(fcHardware);
  EXPECT_EQ(port.FlowControl().ControlRTS(), rtsHandshake);
  EXPECT_TRUE(port.FlowControl().OutCTSFlow());
  EXPECT_FALSE(port.FlowControl().XonXoffIn());
  EXPECT_EQ(port.FlowControl().FlowControl(), fcHardware);
  port.FlowControl().SetFlowControl(fcSoftware);
  port.FlowControl().SetOutDSRFlow(true);
  // The reported preset is worked out from the individual settings. DSR flow does not count
  // towards it, so it still reads as software; the RTS change below matches no preset and gives
  // custom.
  EXPECT_EQ(port.FlowControl().FlowControl(), fcSoftware);
  port.FlowControl().SetControlRTS(rtsEnable);
  EXPECT_EQ(port.FlowControl().FlowControl(), fcCustom);
  const FlowControlSettings before = port.Settings().flowControl;
  // Writing fcCustom changes no setting, since it names no combination of its own.
  port.FlowControl().SetFlowControl(fcCustom);
  EXPECT_EQ(port.Settings().flowControl, before);
}

TEST_F(SettingsChangeTest, PresetWrittenOnAnOpenPortReachesTheLine) {
  port.Open();
  port.FlowControl().SetFlowControl(fcNone);
  termios t{};
  ASSERT_EQ(tcgetattr(pty.SlaveFd(), &t), 0);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
  // Without output flow control an XOFF from the device no longer holds the write.
  pty.SendFromDevice("\x13");
  EXPECT_EQ(port.WriteStr(u"free"), 4);
  EXPECT_EQ(pty.WaitForBytes(4, 2s), "free");
}

TEST_F(SettingsChangeTest, SamePortNameDoesNothing) {
  port.Open();
  log.clear();
  layer.ResetCounts();
  port.SetPort(pty.SlavePath());
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(layer.Count(DeviceOp::Open), 0);
}

TEST_F(SettingsChangeTest, ChangingThePortWhileOpenReopensUnderTheNewName) {
  PtyPair second;
  second.StartRecording();
  port.Open();
  log.clear();
  port.SetPort(second.SlavePath());
  EXPECT_TRUE(port.Connected());
  // The old device is closed before the new one is opened, and listeners see both events.
  EXPECT_EQ(log, (Log{"lamp conn off", "lamp conn on"}));
  EXPECT_EQ(port.WriteStr(u"new"), 3);
  EXPECT_EQ(second.WaitForBytes(3, 2s), "new");
  EXPECT_EQ(pty.Received(), "");
  // The old device is free again.
  TComPort other;
  other.SetPort(pty.SlavePath());
  other.Open();
  EXPECT_TRUE(other.Connected());
}

TEST_F(SettingsChangeTest, ChangingThePortToOneThatCannotOpenLeavesItClosed) {
  port.Open();
  log.clear();
  try {
    port.SetPort("/dev/veska-no-such-port");
    FAIL() << "no error raised";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Code(), 1);
    EXPECT_EQ(e.WinCode(), ENOENT);
  }
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(port.Port(), "/dev/veska-no-such-port");
  // There is no return to the former device: it was already closed when the new name failed, and
  // the port keeps the new name.
  EXPECT_EQ(log, (Log{"lamp conn off"}));
}

TEST_F(SettingsChangeTest, ChangingThePortInsideTheBracketReopensWithoutConfiguring) {
  PtyPair second;
  port.Open();
  layer.ResetCounts();
  port.BeginUpdate();
  port.SetPort(second.SlavePath());
  EXPECT_TRUE(port.Connected());
  // The bracket outlasts the reopening: the new device is opened at once, but its configuration
  // still waits for EndUpdate.
  EXPECT_EQ(layer.Count(DeviceOp::Open), 1);
  EXPECT_EQ(Counted(), (Steps{0, 0, 0}));
  port.EndUpdate();
  EXPECT_EQ(Counted(), (Steps{1, 1, 1}));
}

TEST_F(SettingsChangeTest, TimeoutChangeOnAnOpenPortGovernsTheNextWrite) {
  port.Open();
  // The limit is the multiplier times the bytes plus the constant, in milliseconds. With the
  // default multiplier of 100, 30 characters would allow 3300 ms, beyond the upper bound below;
  // with 0 it is 300 ms at any length.
  port.Timeouts().SetWriteTotalMultiplier(0);
  port.Timeouts().SetWriteTotalConstant(300);
  pty.SendFromDevice("\x13");
  // Gives the XOFF time to stop the terminal's output before the write starts; otherwise some
  // characters could go out and the count would not be 0.
  std::this_thread::sleep_for(100ms);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port.WriteStr(std::u16string(30, u'x')), 0);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 250ms);
  EXPECT_LT(took, 2500ms);
}

}  // namespace
