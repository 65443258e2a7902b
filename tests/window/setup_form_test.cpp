// The settings dialog's behaviour without its widgets: the lists and their pre-selection, picks,
// and what "OK" and "Cancel" leave in the port object, the dialog played by a script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "counting_device_layer.h"
#include "pty_pair.h"
#include "serial/com_error.h"
#include "window/setup_form.h"

namespace fs = std::filesystem;

namespace {

// Plays the user's part in the dialog: acts on the form and answers "OK" (true) or "Cancel".
class ScriptedDialog : public SetupDialogView {
 public:
  using Script = std::function<bool(SetupForm&)>;
  explicit ScriptedDialog(Script script) : script_(std::move(script)) {}
  bool RunSetupDialog(SetupForm& form) override {
    // Counted before the script runs, so an opening is on record even when the script throws.
    ++shown;
    return script_(form);
  }
  int shown = 0;

 private:
  Script script_;
};

// Selects the entry with this text, as the user would.
void PickText(SetupForm& form, SetupList list, const std::string& text) {
  const std::vector<std::string>& entries = form.Entries(list);
  const auto found = std::find(entries.begin(), entries.end(), text);
  // ASSERT_NE returns from this helper only: the test fails, but the script goes on without the
  // pick. Its return also keeps end() from being turned into an index below.
  ASSERT_NE(found, entries.end()) << text;
  // The distance from the first entry is the index Pick takes: "1.5" in {"1", "1.5", "2"} gives 1.
  form.Pick(list, static_cast<std::size_t>(found - entries.begin()));
}

// No selection gives an empty string, just as an empty entry would; ask Selected itself where the
// difference matters.
std::string SelectedText(const SetupForm& form, SetupList list) {
  const std::optional<std::size_t> selected = form.Selected(list);
  return selected ? form.Entries(list)[*selected] : std::string();
}

bool Ok(SetupForm&) { return true; }

// Each test gets a fresh fixture, so the port starts closed with its start values, and the list
// and the counters start anew. Tests set up the port and the list first, then let Show play one
// opening, then read the port and the layer's counts.
class SetupDialogBehaviour : public ::testing::Test {
 protected:
  // The system's list as the dialog is to see it; counts the readings.
  PortListSource Ports() {
    // Captures the fixture, not the list: each call copies ports as it is at that moment, so a
    // test may change it up to the opening. The source must not outlive the fixture.
    return [this] {
      ++listings;
      return ports;
    };
  }
  void OpenOnPty() {
    port.SetPort(pty.SlavePath());
    port.Open();
    ASSERT_TRUE(port.Connected());
    // Drops what the opening itself did to the device, so the counts a test reads later belong to
    // the dialog alone.
    layer.Reset();
  }
  // One opening of the dialog, played by the script.
  void Show(ScriptedDialog::Script script) {
    ScriptedDialog dialog(std::move(script));
    ShowSetupDialog(port, dialog, Ports());
    // Not reached when ShowSetupDialog throws; tests that expect an error build their own
    // ScriptedDialog and check its count after the catch.
    EXPECT_EQ(dialog.shown, 1);
  }

  PtyPair pty;
  // Declared before port, which is built on it, so that it is also destroyed after it.
  CountingDeviceLayer layer;
  TComPort port{layer};
  // Tests that need the port's current name to be selected add it to this list before the dialog
  // opens; otherwise "OK" would empty the name.
  std::vector<std::string> ports{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0"};
  int listings = 0;
};

TEST_F(SetupDialogBehaviour, ListsTheEntriesOfEachListInOrder) {
  const SetupForm form(port, ports);
  EXPECT_EQ(form.Entries(SetupList::Port), ports);
  EXPECT_EQ(form.Entries(SetupList::BaudRate),
            (std::vector<std::string>{"Custom", "110", "300", "600", "1200", "2400", "4800", "9600",
                                      "14400", "19200", "38400", "56000", "57600", "115200",
                                      "128000", "256000"}));
  EXPECT_EQ(form.Entries(SetupList::DataBits), (std::vector<std::string>{"5", "6", "7", "8"}));
  EXPECT_EQ(form.Entries(SetupList::StopBits), (std::vector<std::string>{"1", "1.5", "2"}));
  EXPECT_EQ(form.Entries(SetupList::Parity),
            (std::vector<std::string>{"None", "Odd", "Even", "Mark", "Space"}));
  EXPECT_EQ(form.Entries(SetupList::FlowControl),
            (std::vector<std::string>{"Hardware", "Software", "None", "Custom"}));
}

TEST_F(SetupDialogBehaviour, OpensOnTheStartValuesWhenTheStartPortIsListed) {
  // The start port stands in the middle, so a form that simply took the first or the last entry
  // would fail.
  ports = {"/dev/rfcomm0", DefaultPortName(), "/dev/ttyUSB0"};
  const SetupForm form(port, ports);
  // In the order of SetupList's values, because the loop turns the index into the list; reordering
  // that enum means reordering these texts.
  const std::vector<std::string> shown{DefaultPortName(), "9600", "8", "1", "None", "Software"};
  for (std::size_t i = 0; i < kSetupListCount; ++i)
    EXPECT_EQ(SelectedText(form, static_cast<SetupList>(i)), shown[i]) << i;
  EXPECT_EQ(form.Choices(),
            (SetupChoices{DefaultPortName(), br9600, dbEight, sbOneStopBit, prNone, fcSoftware}));
}

TEST_F(SetupDialogBehaviour, AnUnlistedPortShowsNothingAndOkEmptiesTheName) {
  port.SetPort("/dev/ttyVeskaNone");
  Show([](SetupForm& form) {
    // An unlisted name must give no selection at all rather than fall back to the first entry.
    EXPECT_FALSE(form.Selected(SetupList::Port).has_value());
    EXPECT_EQ(SelectedText(form, SetupList::BaudRate), "9600");
    return true;
  });
  // "OK" writes the pending name, and with nothing selected that is the empty one, so the old name
  // is lost.
  EXPECT_EQ(port.Port(), "");
  // An empty name cannot be opened.
  EXPECT_THROW(port.Open(), EComPort);
}

TEST_F(SetupDialogBehaviour, CancelKeepsAnUnlistedPortAndDropsThePicks) {
  port.SetPort("/dev/ttyVeskaNone");
  // A copy taken before the dialog opens, so the comparison at the end covers the settings as a
  // whole and not just the two picked values.
  const ComSettings before = port.Settings();
  Show([](SetupForm& form) {
    PickText(form, SetupList::Port, "/dev/ttyS1");
    PickText(form, SetupList::BaudRate, "115200");
    return false;
  });
  EXPECT_EQ(port.Settings(), before);
}

TEST_F(SetupDialogBehaviour, PicksOnlyChangeThePendingValuesUntilOk) {
  // Each pick differs from the start value of its list (9600, 8, 1, None, Software), so a value
  // that is not carried over shows up below.
  Show([this](SetupForm& form) {
    PickText(form, SetupList::Port, "/dev/ttyUSB0");
    PickText(form, SetupList::BaudRate, "57600");
    PickText(form, SetupList::DataBits, "7");
    PickText(form, SetupList::StopBits, "1.5");
    PickText(form, SetupList::Parity, "Mark");
    PickText(form, SetupList::FlowControl, "Hardware");
    EXPECT_EQ(form.Choices(),
              (SetupChoices{"/dev/ttyUSB0", br57600, dbSeven, sbOne5StopBits, prMark, fcHardware}));
    EXPECT_EQ(SelectedText(form, SetupList::Parity), "Mark");
    // Still inside the script: the form already holds all six picks while the port has its start
    // values.
    EXPECT_EQ(port.Settings(), ComSettings{});
    return true;
  });
  EXPECT_EQ(port.Port(), "/dev/ttyUSB0");
  EXPECT_EQ(port.BaudRate(), br57600);
  EXPECT_EQ(port.DataBits(), dbSeven);
  EXPECT_EQ(port.StopBits(), sbOne5StopBits);
  EXPECT_EQ(port.Parity().Bits(), prMark);
  EXPECT_EQ(port.FlowControl().FlowControl(), fcHardware);
  // The port was closed, so storing a new name must not open the device.
  EXPECT_TRUE(layer.counts.opened.empty());
}

TEST_F(SetupDialogBehaviour, APickBeyondTheListIsIgnored) {
  SetupForm form(port, ports);
  const SetupChoices before = form.Choices();
  // Parity has five entries, 0 to 4, so 5 is the first index outside; the next line tries the same
  // edge on the port list, where the size is 3.
  form.Pick(SetupList::Parity, 5);
  form.Pick(SetupList::Port, ports.size());
  EXPECT_EQ(form.Choices(), before);
  EXPECT_EQ(SelectedText(form, SetupList::Parity), "None");
}

TEST_F(SetupDialogBehaviour, OkWithoutChangeOnAClosedPortChangesNothing) {
  // Without its own name in the list the port would show no selection, and "OK" would empty the
  // name instead of changing nothing.
  ports.push_back(port.Port());
  // Neither this nor the custom rate has a list of its own in the dialog, so both must come
  // through "OK" untouched.
  port.FlowControl().SetOutDSRFlow(true);
  port.SetCustomBaudRate(4800);
  const ComSettings before = port.Settings();
  Show(Ok);
  EXPECT_EQ(port.Settings(), before);
  EXPECT_FALSE(port.Connected());
  EXPECT_TRUE(layer.counts.opened.empty());
}

TEST_F(SetupDialogBehaviour,
       OkWithoutChangeOnAnOpenPortReappliesTheConfigurationOnceWithoutReopening) {
  ports.push_back(pty.SlavePath());
  OpenOnPty();
  Show([this](SetupForm& form) {
    EXPECT_EQ(SelectedText(form, SetupList::Port), pty.SlavePath());
    return true;
  });
  EXPECT_TRUE(port.Connected());
  // The name is unchanged, so the device stays open and is not opened a second time.
  EXPECT_TRUE(layer.counts.opened.empty());
  // One call of each kind for all six values: writing them one by one outside a bracket could
  // configure the line once per value.
  EXPECT_EQ(layer.counts.queueSizes, 1);
  EXPECT_EQ(layer.counts.lineStates, 1);
  EXPECT_EQ(layer.counts.timeouts, 1);
}

TEST_F(SetupDialogBehaviour, CustomFlowControlLeavesEveryFlowSetting) {
  // A combination no preset matches: the dialog shows "Custom".
  port.FlowControl().SetControlRTS(rtsEnable);
  port.FlowControl().SetOutDSRFlow(true);
  port.FlowControl().SetXonXoffIn(false);
  // Taken by value, so it still holds the old combination when the port is compared with it after
  // "OK".
  const FlowControlSettings custom = port.Settings().flowControl;
  Show([](SetupForm& form) {
    EXPECT_EQ(SelectedText(form, SetupList::FlowControl), "Custom");
    return true;
  });
  EXPECT_EQ(port.Settings().flowControl, custom);

  // Picking "Custom" over a preset keeps that preset's settings too.
  port.FlowControl().SetFlowControl(fcHardware);
  // The preset replaces the combination set up above, so the second half needs its own snapshot to
  // compare with.
  const FlowControlSettings hardware = port.Settings().flowControl;
  Show([](SetupForm& form) {
    PickText(form, SetupList::FlowControl, "Custom");
    return true;
  });
  EXPECT_EQ(port.Settings().flowControl, hardware);
}

TEST_F(SetupDialogBehaviour, NoneFlowControlTurnsOffThePresetsFourAndKeepsTheRest) {
  ports.push_back(pty.SlavePath());
  // These three lie outside what the presets set. The dialog must still show "Software" with them
  // in place, and "None" must leave them alone.
  port.FlowControl().SetOutDSRFlow(true);
  port.FlowControl().SetControlDTR(dtrHandshake);
  port.FlowControl().SetXonChar(0x21);
  OpenOnPty();
  Show([](SetupForm& form) {
    EXPECT_EQ(SelectedText(form, SetupList::FlowControl), "Software");
    PickText(form, SetupList::FlowControl, "None");
    return true;
  });
  const TComFlowControl& fc = port.FlowControl();
  EXPECT_EQ(fc.FlowControl(), fcNone);
  EXPECT_FALSE(fc.XonXoffIn());
  EXPECT_FALSE(fc.XonXoffOut());
  EXPECT_FALSE(fc.OutCTSFlow());
  EXPECT_EQ(fc.ControlRTS(), rtsDisable);
  EXPECT_TRUE(fc.OutDSRFlow());
  EXPECT_EQ(fc.ControlDTR(), dtrHandshake);
  EXPECT_EQ(fc.XonChar(), 0x21);
  // And the open line got it.
  EXPECT_EQ(layer.counts.lineStates, 1);
  EXPECT_EQ(layer.counts.lastLineState.fOutX, 0);
  EXPECT_EQ(layer.counts.lastLineState.fInX, 0);
  EXPECT_EQ(layer.counts.lastLineState.fOutxDsrFlow, 1);
  // The form in which the line state carries the dtrHandshake set above.
  EXPECT_EQ(layer.counts.lastLineState.fDtrControl, 2);
}

TEST_F(SetupDialogBehaviour, CustomBaudRateRunsTheLineAtTheCustomRate) {
  ports.push_back(pty.SlavePath());
  port.SetCustomBaudRate(2400);
  OpenOnPty();
  Show([](SetupForm& form) {
    PickText(form, SetupList::BaudRate, "Custom");
    return true;
  });
  EXPECT_EQ(port.BaudRate(), brCustom);
  // brCustom has no rate of its own; the 2400 that reaches the line comes from SetCustomBaudRate.
  EXPECT_EQ(NominalBaudRate(port.BaudRate()), 0);
  EXPECT_EQ(layer.counts.lastLineState.BaudRate, 2400u);
}

// Two names for the same pseudo-terminal that differ only in letter case.
class CaseTwins : public SetupDialogBehaviour {
 protected:
  void SetUp() override {
    // The process id and the test's name keep parallel runs and the tests of one run out of each
    // other's directory.
    dir = fs::temp_directory_path() /
          ("veska-case-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    fs::create_symlink(pty.SlavePath(), dir / "ttyveska");
    // Needs a file system that tells upper from lower case; elsewhere this name already exists and
    // create_symlink throws.
    fs::create_symlink(pty.SlavePath(), dir / "TTYVeska");
  }
  void TearDown() override {
    // With an error code remove_all reports a failure here instead of throwing out of TearDown. It
    // removes the links themselves, not the pseudo-terminal they point to.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
};

TEST_F(CaseTwins, TheSystemsSpellingIsSelectedAndOkReopensUnderIt) {
  const std::string ours = (dir / "ttyveska").string();
  const std::string systems = (dir / "TTYVeska").string();
  // Only the other spelling is listed, so a selection can come only from a match that ignores
  // case.
  ports = {"/dev/ttyS0", systems};
  port.SetPort(ours);
  port.Open();
  layer.Reset();
  Show([&](SetupForm& form) {
    EXPECT_EQ(SelectedText(form, SetupList::Port), systems);
    return true;
  });
  EXPECT_EQ(port.Port(), systems);
  EXPECT_TRUE(port.Connected());
  // The names differ as strings, so "OK" counts as a change of port and opens the device again,
  // although both links lead to the same one.
  EXPECT_EQ(layer.counts.opened, std::vector<std::string>{systems});
  // The re-opening inside the bracket configures nothing; the bracket's end does it once.
  EXPECT_EQ(layer.counts.lineStates, 1);
}

TEST_F(SetupDialogBehaviour, ANewNameThatCannotBeOpenedRaisesTheOpenErrorAndWritesNothingAfterIt) {
  const std::string missing = pty.SlavePath() + "-gone";
  // The missing name is listed so that it can be picked; the failure must come from opening it,
  // not from the pick.
  ports = {pty.SlavePath(), missing};
  OpenOnPty();
  ScriptedDialog dialog([&](SetupForm& form) {
    PickText(form, SetupList::Port, missing);
    PickText(form, SetupList::BaudRate, "19200");
    PickText(form, SetupList::Parity, "Odd");
    return true;
  });
  try {
    ShowSetupDialog(port, dialog, Ports());
    ADD_FAILURE() << "no error";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Code(), ceOpen);
    // The system's error code may vary, so the expected message is built from the code the
    // exception carries.
    EXPECT_EQ(std::string(e.what()), ComErrorMessage(ceOpen, e.WinCode()));
    EXPECT_TRUE(std::string(e.what()).starts_with("Unable to open com port (Error: "));
  }
  EXPECT_EQ(dialog.shown, 1);
  // The old line is given up before the new name is tried, and a failure does not bring it back.
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(port.Port(), missing);
  // The name is written first and its error ends the writing, so the picked 19200 and "Odd" never
  // reach the port.
  EXPECT_EQ(port.BaudRate(), br9600);
  EXPECT_EQ(port.Parity().Bits(), prNone);

  // The dialog opens again, and the bracket was closed: picking the good name opens and
  // configures nothing, since the port is closed; a later Open configures the line.
  Show([&](SetupForm& form) {
    EXPECT_EQ(SelectedText(form, SetupList::Port), missing);
    PickText(form, SetupList::Port, pty.SlavePath());
    return true;
  });
  layer.Reset();
  port.Open();
  EXPECT_EQ(layer.counts.lineStates, 1);
}

TEST_F(SetupDialogBehaviour, AFailureApplyingTheLineAtTheEndPassesOutWithAllSettingsStored) {
  ports.push_back(pty.SlavePath());
  OpenOnPty();
  // Set only after OpenOnPty: opening configures the line too and would already fail there.
  layer.counts.failLineStateWith = 5;
  ScriptedDialog dialog([](SetupForm& form) {
    PickText(form, SetupList::BaudRate, "38400");
    PickText(form, SetupList::StopBits, "2");
    return true;
  });
  try {
    ShowSetupDialog(port, dialog, Ports());
    ADD_FAILURE() << "no error";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Code(), ceLineState);
    EXPECT_EQ(std::string(e.what()), "SetCommState function failed (Error: 5)");
  }
  // Unlike a failed opening, this error comes after every value is stored, so the port stays open
  // with the new settings although the line refused them.
  EXPECT_TRUE(port.Connected());
  EXPECT_EQ(port.BaudRate(), br38400);
  EXPECT_EQ(port.StopBits(), sbTwoStopBits);
}

TEST_F(SetupDialogBehaviour, ReadsThePortListAtEachOpeningOnly) {
  Show([this](SetupForm& form) {
    ports.push_back("/dev/ttyACM0");  // appears while the dialog is open
    // The form works on the list read at its opening: three entries, though the fixture's list now
    // has four.
    EXPECT_EQ(form.Entries(SetupList::Port).size(), 3u);
    return false;
  });
  Show([](SetupForm& form) {
    const std::vector<std::string>& entries = form.Entries(SetupList::Port);
    EXPECT_NE(std::find(entries.begin(), entries.end(), "/dev/ttyACM0"), entries.end());
    return false;
  });
  // One reading for each of the two openings, and none caused by asking for the entries.
  EXPECT_EQ(listings, 2);
}

// The dialog is gone before the choices are written: a writing error never shows over it.
TEST_F(SetupDialogBehaviour, WritesOnlyOnceTheDialogHasReturned) {
  bool written = false;
  ports.push_back("/dev/ttyVeskaElsewhere");
  Show([&](SetupForm& form) {
    PickText(form, SetupList::Port, "/dev/ttyVeskaElsewhere");
    // Looks at the port right after the pick, while the dialog is still running; the name may
    // change only after the script has returned.
    written = port.Port() == "/dev/ttyVeskaElsewhere";
    return true;
  });
  EXPECT_FALSE(written);
  EXPECT_EQ(port.Port(), "/dev/ttyVeskaElsewhere");
}

}  // namespace
