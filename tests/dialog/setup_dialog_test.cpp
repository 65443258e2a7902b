// The settings dialog as the user meets it: look, lists, pre-selection, picking, the keys, and
// what "OK", "Cancel" and the close box do to the port object, open on a pseudo-terminal or closed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <filesystem>
#include <string>
#include <vector>

#include "counting_device_layer.h"
#include "pty_pair.h"
#include "serial/port_list.h"
#include "setup_dialog_driver.h"

namespace fs = std::filesystem;

namespace {

// In row order from top to bottom. The layout test computes each row's position from the index
// here, and the tab test expects the focus to move in this order.
const char* const kLists[] = {"PortList", "BaudRateList", "DataBitsList", "StopBitsList", "ParityList",
                              "FlowControlList"};

class SetupDialog : public ::testing::Test {
 protected:
  // The system's list as the dialog is to see it; counts the readings.
  PortListSource Ports() {
    // Captures the fixture, not a copy of the list, so a test can change ports after the source
    // was handed over. Each call returns a copy of the list as it stands at that moment.
    return [this] {
      ++listings;
      return ports;
    };
  }
  // Reset comes last so that the configuring done by this Open is not counted, and later counts
  // show what the dialog alone caused. Port settings a test needs beforehand are made before this
  // call for the same reason.
  void OpenOnPty() {
    port.SetPort(pty.SlavePath());
    port.Open();
    ASSERT_TRUE(port.Connected());
    layer.Reset();
  }
  // One opening of the dialog with act run on it; the driver must have found it and act must
  // have closed it.
  void Show(SetupDialogDriver::Action act) {
    // The driver must exist before the dialog is shown: ShowSetupDialog returns only when the
    // dialog has closed, so act has to run from inside that call.
    SetupDialogDriver driver(std::move(act));
    ShowSetupDialog(port, Ports());
    EXPECT_TRUE(driver.SawDialog());
    EXPECT_FALSE(driver.LeftOpen());
    EXPECT_FALSE(AnySetupDialogAlive());
  }

  PtyPair pty;
  CountingDeviceLayer layer;
  // Declared after pty and layer because members are destroyed in reverse order: the port goes
  // first, while the layer it opens devices through and the terminal still exist.
  TComPort port{layer};
  std::vector<std::string> ports{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0"};
  int listings = 0;
};

TEST_F(SetupDialog, HasTheLayoutOfItsDesign) {
  // Built directly and never shown, which is enough for checking properties and needs no driver to
  // close it.
  TComSetupFrm form(port, Ports());
  EXPECT_EQ(form.windowTitle(), "Setup");
  EXPECT_EQ(form.size(), QSize(231, 216));
  EXPECT_EQ(form.minimumSize(), form.maximumSize());  // not resizable
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
  EXPECT_EQ(form.font().family(), "MS Sans Serif");
  EXPECT_EQ(form.font().pixelSize(), 11);

  auto* group = form.findChild<QGroupBox*>("SettingsGroup");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->title(), " Settings ");
  EXPECT_EQ(group->geometry(), QRect(8, 8, 217, 169));

  const char* const captions[] = {"Port", "Baud rate", "Data bits", "Stop bits", "Parity", "Flow control"};
  for (int i = 0; i < 6; ++i) {
    QComboBox* list = List(form, kLists[i]);
    ASSERT_NE(list, nullptr) << kLists[i];
    EXPECT_EQ(list->parentWidget(), group);
    // Rows are 24 pixels apart: the first list is at y 16, the last (i = 5) at 16 + 120 = 136.
    // Positions are relative to the group box, not to the form. The captions below sit 8 pixels
    // lower than their lists.
    EXPECT_EQ(list->geometry(), QRect(80, 16 + 24 * i, 129, 21)) << kLists[i];
    EXPECT_FALSE(list->isEditable()) << kLists[i];
    auto* label = group->findChild<QLabel*>(QString(kLists[i]) + "Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), captions[i]);
    EXPECT_EQ(label->pos(), QPoint(8, 24 + 24 * i)) << captions[i];
  }
  QPushButton* ok = Button(form, "OkButton");
  QPushButton* cancel = Button(form, "CancelButton");
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(ok->text(), "OK");
  EXPECT_EQ(cancel->text(), "Cancel");
  EXPECT_EQ(ok->geometry(), QRect(70, 184, 75, 25));
  EXPECT_EQ(cancel->geometry(), QRect(150, 184, 75, 25));
  EXPECT_TRUE(ok->isDefault());
  EXPECT_FALSE(cancel->isDefault());
}

TEST_F(SetupDialog, OpensModallyCentredOnTheScreenWithThePortListFocused) {
  Show([](TComSetupFrm& d) {
    EXPECT_EQ(d.windowModality(), Qt::ApplicationModal);
    const QRect screen = d.screen()->availableGeometry();
    // Centres fall on whole pixels, so a little rounding is allowed. The limit is on the sum of
    // both distances: an offset of 1,1 passes, 2,1 does not.
    const QPoint offset = d.frameGeometry().center() - screen.center();
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
    EXPECT_EQ(d.focusWidget(), List(d, "PortList"));
    QTest::mouseClick(Button(d, "CancelButton"), Qt::LeftButton);
  });
}

TEST_F(SetupDialog, TabGoesThroughTheListsThenOkThenCancel) {
  TComSetupFrm form(port, Ports());
  std::vector<QWidget*> expected;
  for (const char* name : kLists) expected.push_back(List(form, name));
  expected.push_back(Button(form, "OkButton"));
  expected.push_back(Button(form, "CancelButton"));
  QWidget* w = expected.front();
  // Runs one step past the last widget: with six lists and two buttons, i goes from 1 to 8, and 8
  // % 8 = 0 checks that Tab wraps from "Cancel" back to the port list.
  for (std::size_t i = 1; i < expected.size() + 1; ++i) {
    // The focus chain also links widgets that Tab does not stop at, such as labels, and the form
    // itself. They are skipped to get the order a user sees.
    do w = w->nextInFocusChain();
    while (!(w->focusPolicy() & Qt::TabFocus) || w == &form);
    EXPECT_EQ(w, expected[i % expected.size()]) << "step " << i;
  }
}

TEST_F(SetupDialog, ListsTheTableEntriesInOrder) {
  TComSetupFrm form(port, Ports());
  EXPECT_EQ(Entries(List(form, "PortList")), (QStringList{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0"}));
  EXPECT_EQ(Entries(List(form, "BaudRateList")),
            (QStringList{"Custom", "110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200",
                         "38400", "56000", "57600", "115200", "128000", "256000"}));
  EXPECT_EQ(Entries(List(form, "DataBitsList")), (QStringList{"5", "6", "7", "8"}));
  EXPECT_EQ(Entries(List(form, "StopBitsList")), (QStringList{"1", "1.5", "2"}));
  EXPECT_EQ(Entries(List(form, "ParityList")), (QStringList{"None", "Odd", "Even", "Mark", "Space"}));
  EXPECT_EQ(Entries(List(form, "FlowControlList")), (QStringList{"Hardware", "Software", "None", "Custom"}));
  // Filling the form takes a single reading of the system's list.
  EXPECT_EQ(listings, 1);
}

TEST_F(SetupDialog, OpensOnTheStartValuesWhenTheStartPortIsListed) {
  // The default name stands in the middle, so selecting it must come from matching the name and
  // not from falling back to the first entry.
  ports = {"/dev/rfcomm0", DefaultPortName(), "/dev/ttyUSB0"};
  TComSetupFrm form(port, Ports());
  const QStringList shown{QString::fromStdString(DefaultPortName()), "9600", "8", "1", "None", "Software"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(List(form, kLists[i])->currentText(), shown[i]) << kLists[i];
  EXPECT_EQ(form.Choices(), (SetupChoices{DefaultPortName(), br9600, dbEight, sbOneStopBit, prNone, fcSoftware}));
}

TEST_F(SetupDialog, AnUnlistedPortShowsNothingAndOkEmptiesTheName) {
  // A name that is not in the fixture's list, so there is nothing to select.
  port.SetPort("/dev/ttyVeskaNone");
  Show([](TComSetupFrm& d) {
    EXPECT_EQ(List(d, "PortList")->currentIndex(), -1);
    EXPECT_EQ(List(d, "PortList")->currentText(), "");
    EXPECT_EQ(List(d, "BaudRateList")->currentText(), "9600");
    QTest::mouseClick(Button(d, "OkButton"), Qt::LeftButton);
  });
  // "OK" stores what the list shows. With no entry selected that is the empty string, and the
  // earlier name is lost.
  EXPECT_EQ(port.Port(), "");
  // An empty name cannot be opened.
  EXPECT_THROW(port.Open(), EComPort);
}

TEST_F(SetupDialog, CancelKeepsAnUnlistedPortAndDropsThePicks) {
  port.SetPort("/dev/ttyVeskaNone");
  const ComSettings before = port.Settings();
  Show([](TComSetupFrm& d) {
    PickByKeyboard(List(d, "PortList"), "/dev/ttyS1");
    PickByKeyboard(List(d, "BaudRateList"), "115200");
    QTest::mouseClick(Button(d, "CancelButton"), Qt::LeftButton);
  });
  // Compares the whole settings: the unlisted name survives, where "OK" would have emptied it, and
  // neither pick got through.
  EXPECT_EQ(port.Settings(), before);
}

TEST_F(SetupDialog, PicksOnlyChangeThePendingValuesUntilOk) {
  Show([this](TComSetupFrm& d) {
    PickByKeyboard(List(d, "PortList"), "/dev/ttyUSB0");
    PickByKeyboard(List(d, "BaudRateList"), "57600");
    PickByKeyboard(List(d, "DataBitsList"), "7");
    PickByKeyboard(List(d, "StopBitsList"), "1.5");
    PickByKeyboard(List(d, "ParityList"), "Mark");
    PickByKeyboard(List(d, "FlowControlList"), "Hardware");
    EXPECT_EQ(d.Choices(), (SetupChoices{"/dev/ttyUSB0", br57600, dbSeven, sbOne5StopBits, prMark, fcHardware}));
    // The picks are already visible through Choices, while the port still equals a freshly made
    // set of settings.
    EXPECT_EQ(port.Settings(), ComSettings{});
    QTest::mouseClick(Button(d, "OkButton"), Qt::LeftButton);
  });
  EXPECT_EQ(port.Port(), "/dev/ttyUSB0");
  EXPECT_EQ(port.BaudRate(), br57600);
  EXPECT_EQ(port.DataBits(), dbSeven);
  EXPECT_EQ(port.StopBits(), sbOne5StopBits);
  EXPECT_EQ(port.Parity().Bits(), prMark);
  EXPECT_EQ(port.FlowControl().FlowControl(), fcHardware);
  // The port was closed, so storing a new name must not open it.
  EXPECT_TRUE(layer.counts.opened.empty());
}

TEST_F(SetupDialog, OkWithoutChangeOnAClosedPortChangesNothing) {
  // The port's own name has to be listed, otherwise "OK" would empty it and the settings would
  // differ.
  ports.push_back(port.Port());
  // The dialog has no list for the DSR setting or for the custom rate, so "OK" must carry both
  // through untouched.
  port.FlowControl().SetOutDSRFlow(true);
  port.SetCustomBaudRate(4800);
  const ComSettings before = port.Settings();
  Show([](TComSetupFrm& d) { QTest::mouseClick(Button(d, "OkButton"), Qt::LeftButton); });
  EXPECT_EQ(port.Settings(), before);
  EXPECT_FALSE(port.Connected());
  EXPECT_TRUE(layer.counts.opened.empty());
}

TEST_F(SetupDialog, OkWithoutChangeOnAnOpenPortReappliesTheConfigurationOnceWithoutReopening) {
  ports.push_back(pty.SlavePath());
  OpenOnPty();
  Show([this](TComSetupFrm& d) {
    EXPECT_EQ(List(d, "PortList")->currentText(), QString::fromStdString(pty.SlavePath()));
    QTest::mouseClick(Button(d, "OkButton"), Qt::LeftButton);
  });
  EXPECT_TRUE(port.Connected());
  // The name is unchanged, so the device that is already open is kept.
  EXPECT_TRUE(layer.counts.opened.empty());
  // "OK" stores several settings, yet each kind of configuring call is made once: the changes are
  // bracketed and the line is set up when the bracket ends, not after each value.
  EXPECT_EQ(layer.counts.queueSizes, 1);
  EXPECT_EQ(layer.counts.lineStates, 1);
  EXPECT_EQ(layer.counts.timeouts, 1);
}

TEST_F(SetupDialog, CustomFlowControlLeavesEveryFlowSetting) {
  // A combination no preset matches: the dialog shows "Custom".
  port.FlowControl().SetControlRTS(rtsEnable);
  // Together with the RTS mode and the one-sided Xon/Xoff this makes the mixture that fits no
  // preset. The DSR setting alone would not do it, as the next test shows.
  port.FlowControl().SetOutDSRFlow(true);
  port.FlowControl().SetXonXoffIn(false);
  const FlowControlSettings custom = port.Settings().flowControl;
  Show([](TComSetupFrm& d) {
    EXPECT_EQ(List(d, "FlowControlList")->currentText(), "Custom");
    QTest::mouseClick(Button(d, "OkButton"), Qt::LeftButton);
  });
  EXPECT_EQ(port.Settings().flowControl, custom);

  // Picking "Custom" over a preset keeps that preset's settings too.
  port.FlowControl().SetFlowControl(fcHardware);
  // Taken after the preset is set, so the comparison at the end covers each field the preset
  // wrote.
  const FlowControlSettings hardware = port.Settings().flowControl;
  Show([](TComSetupFrm& d) {
    PickByKeyboard(List(d, "FlowControlList"), "Custom");
    QTest::mouseClick(Button(d, "OkButton"), Qt::LeftButton);
  });
  EXPECT_EQ(port.Settings().flowControl, hardware);
}

TEST_F(SetupDialog, NoneFlowControlTurnsOffThePresetsFourAndKeepsTheRest) {
  ports.push_back(pty.SlavePath());
  // DSR, DTR and the Xon character are not part of what a preset is recognised by, so the dialog
  // still shows "Software" with these three changed.
  port.FlowControl().SetOutDSRFlow(true);
  port.FlowControl().SetControlDTR(dtrHandshake);
  port.FlowControl().SetXonChar(0x21);
  OpenOnPty();
  Show([](TComSetupFrm& d) {
    EXPECT_EQ(List(d, "FlowControlList")->currentText(), "Software");
    PickByKeyboard(List(d, "FlowControlList"), "None");
    QTest::mouseClick(Button(d, "OkButton"), Qt::LeftButton);
  });
  const TComFlowControl& fc = port.FlowControl();
  EXPECT_EQ(fc.FlowControl(), fcNone);
  // The four that "None" changes are both Xon/Xoff directions, the CTS flow and the RTS mode. The
  // three values set at the start must come through as they were.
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
  // 2 is the handshake mode of the Windows line state, matching the dtrHandshake set above.
  EXPECT_EQ(layer.counts.lastLineState.fDtrControl, 2);
}

TEST_F(SetupDialog, CustomBaudRateRunsTheLineAtTheCustomRate) {
  ports.push_back(pty.SlavePath());
  // Stores the rate without selecting it: the custom rate takes effect once "Custom" is picked as
  // the baud rate.
  port.SetCustomBaudRate(2400);
  OpenOnPty();
  Show([](TComSetupFrm& d) {
    PickByKeyboard(List(d, "BaudRateList"), "Custom");
    QTest::mouseClick(Button(d, "OkButton"), Qt::LeftButton);
  });
  EXPECT_EQ(port.BaudRate(), brCustom);
  // The custom entry has no rate of its own, so the 2400 on the line can only come from the custom
  // rate stored in the port.
  EXPECT_EQ(NominalBaudRate(port.BaudRate()), 0);
  EXPECT_EQ(layer.counts.lastLineState.BaudRate, 2400u);
}

// Two names for the same pseudo-terminal that differ only in letter case.
class CaseTwins : public SetupDialog {
 protected:
  void SetUp() override {
    // The process id and test name keep runs that overlap from sharing a directory.
    dir = fs::temp_directory_path() / ("veska-case-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    // The two links can stand side by side only where the file system tells letter case apart.
    // Elsewhere the second call finds the name taken and throws.
    fs::create_symlink(pty.SlavePath(), dir / "ttyveska");
    fs::create_symlink(pty.SlavePath(), dir / "TTYVeska");
  }
  void TearDown() override {
    // With an error code remove_all does not throw, so a failed clean-up cannot fail the test. It
    // deletes the links themselves, not the terminal they point to.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
};

TEST_F(CaseTwins, TheSystemsSpellingIsSelectedAndOkReopensUnderIt) {
  const std::string ours = (dir / "ttyveska").string();
  const std::string systems = (dir / "TTYVeska").string();
  // Only the other spelling is listed, so a selected entry proves that names are matched without
  // regard to case.
  ports = {"/dev/ttyS0", systems};
  port.SetPort(ours);
  port.Open();
  layer.Reset();
  Show([&](TComSetupFrm& d) {
    EXPECT_EQ(List(d, "PortList")->currentText(), QString::fromStdString(systems));
    QTest::mouseClick(Button(d, "OkButton"), Qt::LeftButton);
  });
  EXPECT_EQ(port.Port(), systems);
  EXPECT_TRUE(port.Connected());
  // The stored spelling differs from the one the port was opened with, so it counts as a new name
  // and leads to one re-opening.
  EXPECT_EQ(layer.counts.opened, std::vector<std::string>{systems});
  // The re-opening inside the bracket configures nothing; the bracket's end does it once.
  EXPECT_EQ(layer.counts.lineStates, 1);
}

TEST_F(SetupDialog, ANewNameThatCannotBeOpenedRaisesTheOpenErrorAndWritesNothingAfterIt) {
  const std::string missing = pty.SlavePath() + "-gone";
  ports = {pty.SlavePath(), missing};
  OpenOnPty();
  // Made by hand instead of through Show, because the error is expected to leave ShowSetupDialog
  // and would skip the checks that Show makes afterwards.
  SetupDialogDriver driver([&](TComSetupFrm& d) {
    PickByKeyboard(List(d, "PortList"), QString::fromStdString(missing));
    PickByKeyboard(List(d, "BaudRateList"), "19200");
    PickByKeyboard(List(d, "ParityList"), "Odd");
    QTest::mouseClick(Button(d, "OkButton"), Qt::LeftButton);
  });
  try {
    ShowSetupDialog(port, Ports());
    ADD_FAILURE() << "no error";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Code(), ceOpen);
    EXPECT_EQ(std::string(e.what()), ComErrorMessage(ceOpen, e.WinCode()));
    EXPECT_TRUE(std::string(e.what()).starts_with("Unable to open com port (Error: "));
  }
  EXPECT_TRUE(driver.SawDialog());
  EXPECT_FALSE(AnySetupDialogAlive());
  EXPECT_FALSE(port.Connected());
  // The name is stored before the opening is tried, so the port is left closed under the name that
  // failed.
  EXPECT_EQ(port.Port(), missing);
  // The port name is applied first and its error ends the rest, so the picked 19200 and "Odd"
  // never reach the port.
  EXPECT_EQ(port.BaudRate(), br9600);
  EXPECT_EQ(port.Parity().Bits(), prNone);

  // The dialog opens again, and the bracket was closed: picking the good name opens and
  // configures... nothing, since the port is closed; a later Open configures the line.
  Show([&](TComSetupFrm& d) {
    // The failed name is still in the list, so it is what the port now has selected.
    EXPECT_EQ(List(d, "PortList")->currentText(), QString::fromStdString(missing));
    PickByKeyboard(List(d, "PortList"), QString::fromStdString(pty.SlavePath()));
    QTest::mouseClick(Button(d, "OkButton"), Qt::LeftButton);
  });
  layer.Reset();
  port.Open();
  // Had the failed "OK" left the bracket open, this Open would set no line state and the count
  // would stay at 0.
  EXPECT_EQ(layer.counts.lineStates, 1);
}

TEST_F(SetupDialog, AFailureApplyingTheLineAtTheEndPassesOutWithAllSettingsStored) {
  ports.push_back(pty.SlavePath());
  OpenOnPty();
  // Planted after the port is open, since opening sets the line state as well and would fail with
  // the same code.
  layer.counts.failLineStateWith = 5;
  SetupDialogDriver driver([](TComSetupFrm& d) {
    PickByKeyboard(List(d, "BaudRateList"), "38400");
    PickByKeyboard(List(d, "StopBitsList"), "2");
    QTest::mouseClick(Button(d, "OkButton"), Qt::LeftButton);
  });
  try {
    ShowSetupDialog(port, Ports());
    ADD_FAILURE() << "no error";
  } catch (const EComPort& e) {
    // The name did not change, so nothing is re-opened. The first line-state call comes when the
    // bracket ends, after all values are stored, which is why both picks are found in the port
    // below and it stays open.
    EXPECT_EQ(e.Code(), ceLineState);
    EXPECT_EQ(std::string(e.what()), "SetCommState function failed (Error: 5)");
  }
  EXPECT_FALSE(AnySetupDialogAlive());
  EXPECT_TRUE(port.Connected());
  EXPECT_EQ(port.BaudRate(), br38400);
  EXPECT_EQ(port.StopBits(), sbTwoStopBits);
}

TEST_F(SetupDialog, EnterActsAsOk) {
  Show([](TComSetupFrm& d) {
    PickByKeyboard(List(d, "DataBitsList"), "6");
    QTest::keyClick(List(d, "DataBitsList"), Qt::Key_Return);
  });
  EXPECT_EQ(port.DataBits(), dbSix);
  Show([](TComSetupFrm& d) {
    PickByKeyboard(List(d, "ParityList"), "Even");
    // Qt reports the keypad's Enter as a key of its own, so it is tried apart from Return.
    QTest::keyClick(List(d, "ParityList"), Qt::Key_Enter, Qt::KeypadModifier);
  });
  EXPECT_EQ(port.Parity().Bits(), prEven);
  // Also with the focus on "Cancel".
  Show([](TComSetupFrm& d) {
    PickByKeyboard(List(d, "StopBitsList"), "2");
    // Qt by default lets Enter press a focused push button of a dialog, which would cancel here.
    // Finding 2 stop bits stored shows that "OK" ran instead.
    Button(d, "CancelButton")->setFocus();
    QTest::keyClick(Button(d, "CancelButton"), Qt::Key_Return);
  });
  EXPECT_EQ(port.StopBits(), sbTwoStopBits);
  // Space presses the focused button, as it does any button.
  Show([](TComSetupFrm& d) {
    PickByKeyboard(List(d, "StopBitsList"), "1");
    QTest::keyClick(Button(d, "CancelButton"), Qt::Key_Space);
  });
  // Still the 2 from the step before: Space did press "Cancel", and the pick of "1" was dropped.
  EXPECT_EQ(port.StopBits(), sbTwoStopBits);
}

TEST_F(SetupDialog, EnterOnADroppedDownListOnlyClosesThatList) {
  Show([](TComSetupFrm& d) {
    QComboBox* baud = List(d, "BaudRateList");
    baud->setFocus();
    baud->showPopup();
    QWidget* popup = QApplication::activePopupWidget();
    // A failed ASSERT leaves just this lambda, with the dialog still up. Show then reports it
    // through LeftOpen.
    ASSERT_NE(popup, nullptr);
    // Move the highlight one entry down in the open list, then Enter.
    QTest::keyClick(baud->view(), Qt::Key_Down);
    QTest::keyClick(baud->view(), Qt::Key_Return);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(d.isVisible());
    // The list opened on 9600, and one step down in the table is 14400. The pick counts as pending
    // at once, while the port gets it with the second Enter.
    EXPECT_EQ(baud->currentText(), "14400");
    EXPECT_EQ(d.Choices().baudRate, br14400);
    // Closed again, Enter is "OK".
    QTest::keyClick(baud, Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
  });
  EXPECT_EQ(port.BaudRate(), br14400);
}

TEST_F(SetupDialog, EscapeDoesNotCloseTheDialog) {
  Show([](TComSetupFrm& d) {
    PickByKeyboard(List(d, "StopBitsList"), "2");
    // Escape goes to a list, to a button and to the dialog itself, because the key may be handled
    // at any of these. A plain QDialog would reject on it.
    QTest::keyClick(List(d, "StopBitsList"), Qt::Key_Escape);
    QTest::keyClick(Button(d, "OkButton"), Qt::Key_Escape);
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    QTest::mouseClick(Button(d, "OkButton"), Qt::LeftButton);
  });
  // The dialog went on as if Escape had not been pressed.
  EXPECT_EQ(port.StopBits(), sbTwoStopBits);
}

TEST_F(SetupDialog, TheCloseBoxActsAsCancel) {
  const ComSettings before = port.Settings();
  Show([](TComSetupFrm& d) {
    PickByKeyboard(List(d, "BaudRateList"), "300");
    PickByKeyboard(List(d, "FlowControlList"), "None");
    // A widget has a window handle only once its native window exists, which is the case here
    // because the dialog is being shown.
    ASSERT_NE(d.windowHandle(), nullptr);
    d.windowHandle()->close();  // what the window system does for the close box
    // The close may arrive as a queued event, so it is processed before act returns and the driver
    // checks whether the dialog is gone.
    QApplication::processEvents();
  });
  EXPECT_EQ(port.Settings(), before);
}

TEST_F(SetupDialog, ReadsThePortListAtEachOpeningOnly) {
  Show([this](TComSetupFrm& d) {
    ports.push_back("/dev/ttyACM0");  // appears while the dialog is open
    // Still the three entries read at opening, although the source would now return four.
    EXPECT_EQ(Entries(List(d, "PortList")).size(), 3);
    QTest::mouseClick(Button(d, "CancelButton"), Qt::LeftButton);
  });
  Show([](TComSetupFrm& d) {
    EXPECT_TRUE(Entries(List(d, "PortList")).contains("/dev/ttyACM0"));
    QTest::mouseClick(Button(d, "CancelButton"), Qt::LeftButton);
  });
  // Two openings, two readings: the list is neither kept from the first opening nor read again
  // while the dialog is up.
  EXPECT_EQ(listings, 2);
}

TEST_F(SetupDialog, ThePortObjectsOwnDialogListsTheSystemsPorts) {
  port.SetPort("/dev/ttyVeskaNone");
  // Show cannot be used here, as it passes the fixture's list. This goes through the port's own
  // method, which takes no source, and compares with what ListSerialPorts returns.
  SetupDialogDriver driver([](TComSetupFrm& d) {
    QStringList system;
    for (const std::string& p : ListSerialPorts()) system << QString::fromStdString(p);
    EXPECT_EQ(Entries(List(d, "PortList")), system);
    EXPECT_EQ(List(d, "PortList")->currentIndex(), -1);
    QTest::mouseClick(Button(d, "CancelButton"), Qt::LeftButton);
  });
  port.ShowSetupDialog();
  EXPECT_TRUE(driver.SawDialog());
  EXPECT_FALSE(driver.LeftOpen());
  EXPECT_EQ(port.Port(), "/dev/ttyVeskaNone");
}

}  // namespace
