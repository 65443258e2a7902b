// The settings dialog drawn with Qt: its look, the lists showing the form, picks by keyboard
// reaching the form, the keys, "OK", "Cancel" and the close box, and the Config button opening it.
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
#include "app/qt/qt_main_window.h"
#include "app_test_support.h"
#include "setup_dialog_driver.h"

namespace fs = std::filesystem;

namespace {

// Two ways of reaching the dialog share one fixture. Layout, tab order and list contents are read
// from a TComSetupFrm built directly on a SetupForm and never shown, while keys, buttons and
// closing run through Show, which opens the real modal dialog and lets a driver act on it. Picks
// go from a list into the dialog's pending Choices, and only OK carries them on to the port, so
// the tests compare the port's settings after Show has returned. The last test takes the same path
// from the main window's Config button.
const char* const kLists[] = {"PortList",     "BaudRateList", "DataBitsList",
                              "StopBitsList", "ParityList",   "FlowControlList"};

class SetupDialog : public ::testing::Test {
 protected:
  // The system's list as the dialog is to see it; counts the readings.
  PortListSource Ports() {
    // The lambda reads ports when it is called, not when it is made, so a test may replace the
    // list beforehand. It holds this and must not outlive the fixture.
    return [this] {
      ++listings;
      return ports;
    };
  }
  void OpenOnPty() {
    port.SetPort(pty.SlavePath());
    port.Open();
    ASSERT_TRUE(port.Connected());
    layer.Reset();
  }
  // One opening of the dialog with act run on it; the driver must have found it and act must
  // have closed it.
  void Show(SetupDialogDriver::Action act) {
    // The driver has to exist before the dialog opens: ShowSetupDialog comes back only when the
    // dialog has closed, so nothing after that call could act on it.
    SetupDialogDriver driver(std::move(act));
    ShowSetupDialog(port, dialogs, Ports());
    EXPECT_TRUE(driver.SawDialog());
    EXPECT_FALSE(driver.LeftOpen());
    EXPECT_FALSE(AnySetupDialogAlive());
  }

  // The form a dialog built on its own shows, the port list read once.
  SetupForm Form() { return SetupForm(port, Ports()()); }

  PtyPair pty;
  CountingDeviceLayer layer;
  // Built on layer, so layer has to stay declared above it: members are made in this order and
  // destroyed in reverse.
  TComPort port{layer};
  QtSetupDialog dialogs;
  std::vector<std::string> ports{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0"};
  int listings = 0;
};

TEST_F(SetupDialog, HasTheLayoutOfItsDesign) {
  // Declared before the dialog that is built on it, so it is also destroyed after it.
  SetupForm setup = Form();
  TComSetupFrm form(setup);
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

  // Each label with its access key: Alt and the underlined letter focus its list.
  const char* const captions[] = {"&Port",      "&Baud rate", "&Data bits",
                                  "&Stop bits", "Pa&rity",    "&Flow control"};
  // The index ties the name, the caption and the row together, so kLists and captions must both
  // keep the order from top to bottom.
  for (int i = 0; i < 6; ++i) {
    QComboBox* list = List(form, kLists[i]);
    ASSERT_NE(list, nullptr) << kLists[i];
    EXPECT_EQ(list->parentWidget(), group);
    // Rows are 24 pixels apart, relative to the group box: the first list starts at y = 16, the
    // sixth at 16 + 24 * 5 = 136 and ends at 157, within the group's height of 169.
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
  // The right edge is 150 + 75 = 225, the same as that of the group box, 8 + 217; OK ends at 145
  // and leaves a gap of 5.
  EXPECT_EQ(cancel->geometry(), QRect(150, 184, 75, 25));
  EXPECT_TRUE(ok->isDefault());
  EXPECT_FALSE(cancel->isDefault());
}

TEST_F(SetupDialog, OpensModallyCentredOnTheScreenWithThePortListFocused) {
  Show([](TComSetupFrm& d) {
    EXPECT_EQ(d.windowModality(), Qt::ApplicationModal);
    const QRect screen = d.screen()->geometry();
    const QPoint offset = d.frameGeometry().center() - screen.center();
    // The sum of both distances may be 2, which leaves room for integer rounding of the two
    // centres: an offset of 1,1 passes, 2,1 does not.
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
    EXPECT_EQ(d.focusWidget(), List(d, "PortList"));
    QTest::mouseClick(Button(d, "CancelButton"), Qt::LeftButton);
  });
}

TEST_F(SetupDialog, TabGoesThroughTheListsThenOkThenCancel) {
  SetupForm setup = Form();
  TComSetupFrm form(setup);
  std::vector<QWidget*> expected;
  for (const char* name : kLists) expected.push_back(List(form, name));
  expected.push_back(Button(form, "OkButton"));
  expected.push_back(Button(form, "CancelButton"));
  QWidget* w = expected.front();
  // Eight widgets are expected and eight steps taken; at the last one 8 % 8 = 0, so the chain must
  // lead from Cancel back to the port list.
  for (std::size_t i = 1; i < expected.size() + 1; ++i) {
    // Widgets that Tab does not stop at, such as labels, are in the focus chain as well and are
    // stepped over, as is the dialog itself.
    do w = w->nextInFocusChain();
    while (!(w->focusPolicy() & Qt::TabFocus) || w == &form);
    EXPECT_EQ(w, expected[i % expected.size()]) << "step " << i;
  }
}

TEST_F(SetupDialog, ListsTheTableEntriesInOrder) {
  SetupForm setup = Form();
  TComSetupFrm form(setup);
  EXPECT_EQ(Entries(List(form, "PortList")),
            (QStringList{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0"}));
  EXPECT_EQ(Entries(List(form, "BaudRateList")),
            (QStringList{"Custom", "110", "300", "600", "1200", "2400", "4800", "9600", "14400",
                         "19200", "38400", "56000", "57600", "115200", "128000", "256000"}));
  EXPECT_EQ(Entries(List(form, "DataBitsList")), (QStringList{"5", "6", "7", "8"}));
  EXPECT_EQ(Entries(List(form, "StopBitsList")), (QStringList{"1", "1.5", "2"}));
  EXPECT_EQ(Entries(List(form, "ParityList")),
            (QStringList{"None", "Odd", "Even", "Mark", "Space"}));
  EXPECT_EQ(Entries(List(form, "FlowControlList")),
            (QStringList{"Hardware", "Software", "None", "Custom"}));
  // The one reading is the call in Form(); the dialog gets its entries from setup.
  EXPECT_EQ(listings, 1);
}

TEST_F(SetupDialog, OpensOnTheStartValuesWhenTheStartPortIsListed) {
  // The start port stands in the middle, so a dialog that simply showed the first entry would
  // fail.
  ports = {"/dev/rfcomm0", DefaultPortName(), "/dev/ttyUSB0"};
  SetupForm setup = Form();
  TComSetupFrm form(setup);
  const QStringList shown{
      QString::fromStdString(DefaultPortName()), "9600", "8", "1", "None", "Software"};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(List(form, kLists[i])->currentText(), shown[i]) << kLists[i];
  EXPECT_EQ(form.Choices(),
            (SetupChoices{DefaultPortName(), br9600, dbEight, sbOneStopBit, prNone, fcSoftware}));
}

TEST_F(SetupDialog, CancelKeepsAnUnlistedPortAndDropsThePicks) {
  // Not among the fixture's ports, so no entry of the list stands for it; Cancel must still leave
  // this name in place.
  port.SetPort("/dev/ttyVeskaNone");
  const ComSettings before = port.Settings();
  Show([](TComSetupFrm& d) {
    PickByKeyboard(List(d, "PortList"), "/dev/ttyS1");
    PickByKeyboard(List(d, "BaudRateList"), "115200");
    QTest::mouseClick(Button(d, "CancelButton"), Qt::LeftButton);
  });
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
    // Each pick differs from the start value (57600 from 9600, 7 from 8, 1.5 from 1, Mark from
    // None, Hardware from Software), so a list that failed to reach the form would show up here.
    EXPECT_EQ(d.Choices(),
              (SetupChoices{"/dev/ttyUSB0", br57600, dbSeven, sbOne5StopBits, prMark, fcHardware}));
    // Checked while the dialog is still open: the port must have its default settings although
    // every list has been changed.
    EXPECT_EQ(port.Settings(), ComSettings{});
    QTest::mouseClick(Button(d, "OkButton"), Qt::LeftButton);
  });
  EXPECT_EQ(port.Port(), "/dev/ttyUSB0");
  EXPECT_EQ(port.BaudRate(), br57600);
  EXPECT_EQ(port.DataBits(), dbSeven);
  EXPECT_EQ(port.StopBits(), sbOne5StopBits);
  EXPECT_EQ(port.Parity().Bits(), prMark);
  EXPECT_EQ(port.FlowControl().FlowControl(), fcHardware);
  // OK on a closed port stores the settings without opening a device.
  EXPECT_TRUE(layer.counts.opened.empty());
}

TEST_F(SetupDialog, EnterActsAsOkExceptOnAFocusedCancel) {
  Show([](TComSetupFrm& d) {
    PickByKeyboard(List(d, "DataBitsList"), "6");
    QTest::keyClick(List(d, "DataBitsList"), Qt::Key_Return);
  });
  EXPECT_EQ(port.DataBits(), dbSix);
  Show([](TComSetupFrm& d) {
    PickByKeyboard(List(d, "ParityList"), "Even");
    // The keypad's Enter is a key code of its own in Qt, apart from Return, and has to act as OK
    // too.
    QTest::keyClick(List(d, "ParityList"), Qt::Key_Enter, Qt::KeypadModifier);
  });
  EXPECT_EQ(port.Parity().Bits(), prEven);
  // With the focus on "OK", Enter presses it.
  Show([](TComSetupFrm& d) {
    PickByKeyboard(List(d, "StopBitsList"), "2");
    Button(d, "OkButton")->setFocus();
    QTest::keyClick(Button(d, "OkButton"), Qt::Key_Return);
  });
  EXPECT_EQ(port.StopBits(), sbTwoStopBits);
  // With the focus on "Cancel", Enter presses "Cancel", as Space does.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
    // The port still has 2 stop bits from the run before. Each round picks 1 first, so a key that
    // acted as OK would change the value.
    Show([key](TComSetupFrm& d) {
      PickByKeyboard(List(d, "StopBitsList"), "1");
      Button(d, "CancelButton")->setFocus();
      QTest::keyClick(Button(d, "CancelButton"), key);
    });
    EXPECT_EQ(port.StopBits(), sbTwoStopBits) << key;
  }
}

TEST_F(SetupDialog, EnterOnADroppedDownListOnlyClosesThatList) {
  Show([](TComSetupFrm& d) {
    QComboBox* baud = List(d, "BaudRateList");
    baud->setFocus();
    baud->showPopup();
    QWidget* popup = QApplication::activePopupWidget();
    // Inside a lambda a failed ASSERT leaves only the lambda; the checks after Show still run.
    ASSERT_NE(popup, nullptr);
    // Move the highlight one entry down in the open list, then Enter.
    QTest::keyClick(baud->view(), Qt::Key_Down);
    QTest::keyClick(baud->view(), Qt::Key_Return);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(d.isVisible());
    // The list opened on the start value 9600, and the entry below it is 14400.
    EXPECT_EQ(baud->currentText(), "14400");
    EXPECT_EQ(d.Choices().baudRate, br14400);
    // Closed again, Enter is "OK".
    QTest::keyClick(baud, Qt::Key_Return);
    // The dialog is hidden as soon as the key is handled, before ShowSetupDialog has returned.
    EXPECT_FALSE(d.isVisible());
  });
  EXPECT_EQ(port.BaudRate(), br14400);
}

TEST_F(SetupDialog, EscapeDoesNotCloseTheDialog) {
  Show([](TComSetupFrm& d) {
    PickByKeyboard(List(d, "StopBitsList"), "2");
    // QDialog by default rejects on Escape, and a key that a child ignores goes on to its parent,
    // so the key is tried on a list, on a button and on the dialog itself.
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
    // A widget has a window handle only once its native window exists, which is why this needs the
    // dialog shown by Show.
    ASSERT_NE(d.windowHandle(), nullptr);
    d.windowHandle()->close();  // what the window system does for the close box
    // Lets events still queued by the close be handled before the action ends.
    QApplication::processEvents();
  });
  EXPECT_EQ(port.Settings(), before);
}

// The Config button opens the dialog over the window, listing the ports the window was given.
TEST(ConfigButton, OpensTheDialogWithTheWindowsPortList) {
  WorkingDirectory dir;
  RecordingBoxes boxes;
  QtMainWindow window("Send", boxes, PlatformDeviceLayer(), [] {
    return std::vector<std::string>{"/dev/ttyVeskaB", "/dev/ttyVeskaA"};
  });
  // Missing from the window's list, hence the index of -1 below: nothing is preselected. After
  // Cancel the port must still have this name.
  window.ComPort().SetPort("/dev/ttyVeskaNone");
  window.show();
  // Made before the click, because the dialog runs inside mouseClick, which returns only once the
  // dialog has closed.
  SetupDialogDriver driver([&](TComSetupFrm& d) {
    EXPECT_EQ(d.parentWidget(), &window);
    // The entries keep the order of the source, B before A, so sorting them would fail here.
    EXPECT_EQ(Entries(List(d, "PortList")), (QStringList{"/dev/ttyVeskaB", "/dev/ttyVeskaA"}));
    EXPECT_EQ(List(d, "PortList")->currentIndex(), -1);
    QTest::mouseClick(Button(d, "CancelButton"), Qt::LeftButton);
  });
  QTest::mouseClick(&window.ConfigButton(), Qt::LeftButton);
  EXPECT_TRUE(driver.SawDialog());
  EXPECT_FALSE(driver.LeftOpen());
  EXPECT_EQ(window.ComPort().Port(), "/dev/ttyVeskaNone");
  EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
