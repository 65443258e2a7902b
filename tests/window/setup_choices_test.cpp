// Pre-selection and the writing of the choices, without the dialog's window.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "counting_device_layer.h"
#include "pty_pair.h"
#include "window/setup_choices.h"

namespace {

// An entry that is found gives its index and its spelling in the list; when none is found, there
// is no index and the pending name is empty.
struct PortCase {
  const char* what;
  std::vector<std::string> entries;
  std::string current;
  std::optional<std::size_t> selected;
  std::string pending;
};

void PrintTo(const PortCase& c, std::ostream* os) { *os << c.what; }

class PortPreselection : public ::testing::TestWithParam<PortCase> {};

TEST_P(PortPreselection, FindsTheFirstEntryIgnoringCaseAndTakesItsSpelling) {
  const PortCase& c = GetParam();
  CountingDeviceLayer layer;
  TComPort port(layer);
  port.SetPort(c.current);
  const SetupPreselection p = PreselectSetup(c.entries, port);
  EXPECT_EQ(p.port, c.selected) << c.what;
  EXPECT_EQ(p.choices.port, c.pending) << c.what;
}

// The first match wins even over a later exact one: for COM3 the entry com3 at index 1 is taken,
// not COM3 at index 2. Whole names are compared, so COM10 does not match COM1.
INSTANTIATE_TEST_SUITE_P(
    Table, PortPreselection,
    ::testing::Values(PortCase{"listed", {"COM1", "COM2"}, "COM2", 1, "COM2"},
                      PortCase{"listed in other case", {"COM1", "com2"}, "COM2", 1, "com2"},
                      PortCase{"first of equal names", {"COM1", "com3", "COM3"}, "COM3", 1, "com3"},
                      PortCase{"not listed", {"COM1", "COM2"}, "COM7", std::nullopt, ""},
                      PortCase{"no ports", {}, "COM1", std::nullopt, ""},
                      PortCase{"prefix only", {"COM10"}, "COM1", std::nullopt, ""},
                      PortCase{"empty name", {"COM1"}, "", std::nullopt, ""}),
    [](const auto& info) {
      // Test names may not contain spaces, so they become underscores; the descriptions must still
      // differ after that.
      std::string n = info.param.what;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

TEST(ValuePreselection, FollowsEachCurrentSetting) {
  CountingDeviceLayer layer;
  TComPort port(layer);
  port.SetBaudRate(brCustom);
  port.SetDataBits(dbSeven);
  port.SetStopBits(sbTwoStopBits);
  port.Parity().SetBits(prSpace);
  port.FlowControl().SetFlowControl(fcHardware);
  // No port entries are given, so the pending port name is empty, whatever the port object holds.
  SetupPreselection p = PreselectSetup({}, port);
  EXPECT_EQ(p.baudRate, 0u);
  EXPECT_EQ(p.dataBits, 2u);
  EXPECT_EQ(p.stopBits, 2u);
  EXPECT_EQ(p.parity, 4u);
  EXPECT_EQ(p.flowControl, 0u);
  EXPECT_EQ(p.choices, (SetupChoices{"", brCustom, dbSeven, sbTwoStopBits, prSpace, fcHardware}));

  // Flow settings that match no preset read as "Custom", the last entry.
  port.FlowControl().SetControlRTS(rtsEnable);
  p = PreselectSetup({}, port);
  EXPECT_EQ(p.flowControl, 3u);
  EXPECT_EQ(p.choices.flowControl, fcCustom);
}

// A port object on a counting layer over the real device layer, with a pseudo-terminal to open.
class ApplyChoices : public ::testing::Test {
 protected:
  // The reset drops the counts made by opening, so a test sees only what ApplySetupChoices causes.
  // A failed ASSERT leaves just this helper, not the test that called it.
  void OpenOnPty() {
    port.SetPort(pty.SlavePath());
    port.Open();
    ASSERT_TRUE(port.Connected());
    layer.Reset();
  }
  // The list holds only the port's own name, so that name is found and the choices equal the
  // current settings.
  SetupChoices Unchanged() const { return PreselectSetup({port.Port()}, port).choices; }

  // Members are destroyed in reverse order: the port goes first, while the layer it refers to and
  // the terminal still exist.
  PtyPair pty;
  CountingDeviceLayer layer;
  TComPort port{layer};
};

TEST_F(ApplyChoices, UnchangedChoicesOnAClosedPortChangeNoSetting) {
  // A flow setting changed on its own must survive when the choices read from the port are written
  // back.
  port.FlowControl().SetOutDSRFlow(true);
  const ComSettings before = port.Settings();
  ApplySetupChoices(port, Unchanged());
  EXPECT_EQ(port.Settings(), before);
  EXPECT_TRUE(layer.counts.opened.empty());
  EXPECT_EQ(layer.counts.failedOpens, 0);
}

TEST_F(ApplyChoices, UnchangedChoicesOnAnOpenPortApplyTheConfigurationOnceWithoutReopening) {
  OpenOnPty();
  ApplySetupChoices(port, Unchanged());
  EXPECT_TRUE(port.Connected());
  EXPECT_TRUE(layer.counts.opened.empty());
  // One call of each kind shows that the settings are collected and applied together at the end;
  // applying each one as it is written would raise these counts.
  EXPECT_EQ(layer.counts.queueSizes, 1);
  EXPECT_EQ(layer.counts.lineStates, 1);
  EXPECT_EQ(layer.counts.timeouts, 1);
}

// A pseudo-terminal keeps 8 data bits and no parity whatever it is asked (the device layer
// then refuses the line state), so the open-port cases change the other settings.
TEST_F(ApplyChoices, AllChoicesReachAnOpenPortTogether) {
  OpenOnPty();
  ApplySetupChoices(port,
                    SetupChoices{pty.SlavePath(), br19200, dbEight, sbTwoStopBits, prNone, fcNone});
  // One line state with everything, none of the combinations in between.
  EXPECT_EQ(layer.counts.lineStates, 1);
  EXPECT_EQ(layer.counts.lastLineState.BaudRate, 19200u);
  EXPECT_EQ(layer.counts.lastLineState.StopBits, 2);
  // The port starts with software flow control, as the failed reopening below also shows, so zeros
  // here prove that fcNone arrived.
  EXPECT_EQ(layer.counts.lastLineState.fOutX, 0);
  EXPECT_EQ(layer.counts.lastLineState.fInX, 0);
  EXPECT_TRUE(layer.counts.opened.empty());
}

TEST_F(ApplyChoices, AFailedReopeningLeavesTheLaterSettingsUnwrittenAndTheBracketClosed) {
  OpenOnPty();
  const std::string missing = pty.SlavePath() + "-missing";
  try {
    // The port name is written first and makes the open port close and reopen under the new name.
    // That fails, so the new name is stored but the port stays closed, and the settings checked
    // below keep their starting values.
    ApplySetupChoices(port, SetupChoices{missing, br19200, dbSeven, sbTwoStopBits, prEven, fcNone});
    ADD_FAILURE() << "no error";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Code(), ceOpen);
  }
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(port.Port(), missing);
  EXPECT_EQ(port.BaudRate(), br9600);
  EXPECT_EQ(port.DataBits(), dbEight);
  EXPECT_EQ(port.FlowControl().FlowControl(), fcSoftware);
  // With the bracket closed, opening configures the line again.
  port.SetPort(pty.SlavePath());
  // Counting starts afresh here, so the single line state below comes from Open alone; a bracket
  // left open would hold it back.
  layer.Reset();
  port.Open();
  EXPECT_EQ(layer.counts.lineStates, 1);
}

TEST_F(ApplyChoices, AFailedLineStateAtTheEndPassesOnWithEverythingStored) {
  OpenOnPty();
  // The layer now refuses the line state with error 5, which must come out unchanged as WinCode.
  layer.counts.failLineStateWith = 5;
  try {
    ApplySetupChoices(
        port, SetupChoices{pty.SlavePath(), br19200, dbEight, sbTwoStopBits, prNone, fcHardware});
    ADD_FAILURE() << "no error";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Code(), ceLineState);
    EXPECT_EQ(e.WinCode(), 5);
  }
  // Unlike a failed reopening, a refused line state leaves the port open, and the stored settings
  // are not rolled back.
  EXPECT_TRUE(port.Connected());
  EXPECT_EQ(port.BaudRate(), br19200);
  EXPECT_EQ(port.StopBits(), sbTwoStopBits);
  EXPECT_EQ(port.FlowControl().FlowControl(), fcHardware);
  // The bracket is closed: a setting change reaches the open port at once again.
  layer.counts.failLineStateWith = 0;
  // The refusal is lifted and the counts cleared first, so the one line state can only come from
  // the new baud rate.
  layer.Reset();
  port.SetBaudRate(br38400);
  EXPECT_EQ(layer.counts.lineStates, 1);
  EXPECT_EQ(layer.counts.lastLineState.BaudRate, 38400u);
}

}  // namespace
