// The window as it looks and takes the keyboard: sizes, positions, texts, fonts, colours, focus,
// tab order, keys, and the ways to close it.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFontInfo>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <memory>

#include "app/qt/qt_main_window.h"
#include "app_test_support.h"

namespace {

// Builds real main windows and compares their look, geometry, focus handling and ways of closing
// with fixed expectations. A form is a local of the test body, made after SetUp has put an
// installer file in the working directory, so a test can still change that directory before
// construction. Tests that depend on the keyboard go through ShowActive first, because Qt gives
// keyboard focus only within an active window. The lamp tests call the behaviour's lamps directly
// and read the result from grabbed pixels or handled events, so no device is needed. Boxes the
// window asks for are recorded in the fixture, where an empty list proves that nothing was asked.
class WindowTest : public ::testing::Test {
 protected:
  // Runs before any form is built. With the file present Transfer is enabled and takes its place
  // in the tab order, which several tests rely on.
  void SetUp() override { dir.WriteFile("VESKA.BAS", "10 REM\r\n"); }

  // Shows the window and waits until it is the active one, as at a real start.
  void ShowActive(QtMainWindow& form) {
    form.show();
    form.activateWindow();
    // ASSERT_TRUE returns from the function it stands in, so this helper has to stay void, and a
    // failure ends the helper but not the test that called it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }

  WorkingDirectory dir;
  // Outlives the forms, which are locals of the test bodies, so it can still be read after a
  // window has closed.
  RecordingBoxes boxes;
};

TEST_F(WindowTest, ClientAreaIsFixedAt403By68) {
  QtMainWindow form("Title", boxes, PlatformDeviceLayer(), NoPorts);
  EXPECT_EQ(form.size(), QSize(403, 68));  // set before the first showing
  form.show();
  EXPECT_EQ(form.size(), QSize(403, 68));
  EXPECT_EQ(form.minimumSize(), QSize(403, 68));
  EXPECT_EQ(form.maximumSize(), QSize(403, 68));
  // With minimum and maximum equal, Qt clamps any requested size: 600 by 200 comes back as 403 by
  // 68.
  form.resize(600, 200);
  EXPECT_EQ(form.size(), QSize(403, 68));
}

TEST_F(WindowTest, CaptionFrameAndBackground) {
  QtMainWindow form("Title", boxes, PlatformDeviceLayer(), NoPorts);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("VESKA インストーラ転送ツール"));
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(form.isWindow());
  // Compared with the palette's own button colour and not with a fixed one, so the check holds
  // under any colour scheme.
  EXPECT_EQ(form.palette().color(QPalette::Window), form.palette().color(QPalette::Button));
  EXPECT_TRUE(form.autoFillBackground());
}

TEST_F(WindowTest, ControlsSitWhereTheLayoutSays) {
  QtMainWindow form("Title", boxes, PlatformDeviceLayer(), NoPorts);
  form.show();
  struct Place {
    QWidget* control;
    QRect geometry;
  };
  // Each rectangle is x, y, width and height in the client area. The numbers fit together: the
  // buttons end at 133, 264 and 395, leaving gaps of 6 and a right margin of 8 in the width of
  // 403, and 35 + 25 leaves 8 below in the height of 68. The two lamps touch at x = 368.
  const Place places[] = {
      {&form.StatusLine(), {8, 8, 329, 25}},        {&form.ConnectionLamp(), {343, 8, 25, 25}},
      {&form.TransmitLamp(), {368, 8, 25, 25}},     {&form.ConfigButton(), {8, 35, 125, 25}},
      {&form.TransferButton(), {139, 35, 125, 25}}, {&form.CloseButton(), {270, 35, 125, 25}},
  };
  for (const Place& p : places)
    EXPECT_EQ(p.control->geometry(), p.geometry) << p.control->metaObject()->className();
  EXPECT_EQ(form.ConfigButton().text(), QStringLiteral("Config"));
  EXPECT_EQ(form.TransferButton().text(), QStringLiteral("Transfer VESKA installer"));
  EXPECT_EQ(form.CloseButton().text(), QStringLiteral("Close"));
  for (QPushButton* b : {&form.TransferButton(), &form.ConfigButton(), &form.CloseButton()}) {
    EXPECT_FALSE(b->isDefault());
    // In a button's text Qt takes an ampersand as the mark of an Alt shortcut, so its absence
    // means the buttons have none.
    EXPECT_FALSE(b->text().contains(u'&'));
  }
  EXPECT_EQ(form.StatusLine().focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(form.ConnectionLamp().focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(form.TransmitLamp().focusPolicy(), Qt::NoFocus);
}

TEST_F(WindowTest, FontsAndStatusLineLook) {
  QtMainWindow form("Title", boxes, PlatformDeviceLayer(), NoPorts);
  form.show();
  // QFont::family gives the name that was asked for, so this holds even on a machine without the
  // font.
  EXPECT_EQ(form.font().family(), QStringLiteral("Tahoma"));
  EXPECT_EQ(form.font().pixelSize(), 11);
  EXPECT_EQ(form.TransferButton().font().pixelSize(), 11);
  EXPECT_EQ(form.StatusLine().font().family(), QStringLiteral("Tahoma"));
  EXPECT_EQ(form.StatusLine().font().pixelSize(), 11);
  EXPECT_TRUE(form.StatusLine().font().bold());
  EXPECT_EQ(form.StatusLine().alignment(), Qt::AlignCenter);
  EXPECT_EQ(form.StatusLine().palette().color(QPalette::WindowText), QColor(0, 0, 128));
  // The metric stand-in is really in use where fonts-wine is installed.
  if (QFile::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"))) {
    // QFontInfo reports the font that was actually matched, which is why this check needs the file
    // to be installed.
    EXPECT_EQ(QFontInfo(form.font()).family(), QStringLiteral("Tahoma"));
  }
}

TEST_F(WindowTest, LampsStartUnlitAndBoundToThePort) {
  QtMainWindow form("Title", boxes, PlatformDeviceLayer(), NoPorts);
  EXPECT_FALSE(form.ConnectionLamp().Lit());
  EXPECT_FALSE(form.TransmitLamp().Lit());
  // Compares addresses: both lamps must watch the form's one port and differ only in the signal
  // they follow.
  EXPECT_EQ(form.Behaviour().ConnectionLamp().ComPort(), &form.ComPort());
  EXPECT_EQ(form.Behaviour().TransmitLamp().ComPort(), &form.ComPort());
  EXPECT_EQ(form.Behaviour().ConnectionLamp().Signal(), lsConn);
  EXPECT_EQ(form.Behaviour().TransmitLamp().Signal(), lsTx);
  EXPECT_FALSE(form.ComPort().Connected());
}

TEST_F(WindowTest, LampDrawsItsPictureAtFiveFiveWithCornersShowingTheBackground) {
  QtMainWindow form("Title", boxes, PlatformDeviceLayer(), NoPorts);
  form.show();
  struct Case {
    bool lit;
    QColor centre;
  };
  for (const Case& c : {Case{false, QColor(128, 0, 0)}, Case{true, QColor(255, 0, 0)}}) {
    // Tells the lamp of a change as the port would, without opening anything.
    form.Behaviour().ConnectionLamp().ConnectionChanged(c.lit);
    // The whole window, so that what shows through the lamp is the window's own background.
    const QImage shot = form.grab().toImage();
    const QPoint lamp = form.ConnectionLamp().pos();
    // The picture starts 5 pixels into the lamp and its corners are at 5 and 19, so it is 15
    // pixels wide and its middle is at 5 + 7 = 12.
    EXPECT_EQ(shot.pixelColor(lamp + QPoint(5 + 7, 5 + 7)), c.centre) << c.lit;
    const QColor background = form.palette().color(QPalette::Window);
    for (QPoint corner : {QPoint(5, 5), QPoint(19, 5), QPoint(5, 19), QPoint(19, 19)})
      EXPECT_EQ(shot.pixelColor(lamp + corner), background) << "olive corner must be transparent";
    // Lies between the edge of the area at 0 and the picture at 5, and must stay background in
    // both states.
    EXPECT_EQ(shot.pixelColor(lamp + QPoint(2, 12)), background) << "outside the picture";
  }
}

// Lit and unlit reds differ by 2.7:1 only: a lit lamp is also ringed in the text colour, at the
// edge of its area, where an unlit one shows the background; the picture keeps its pixels.
TEST_F(WindowTest, ALitLampIsRingedAtTheEdgeOfItsArea) {
  QtMainWindow form("Title", boxes, PlatformDeviceLayer(), NoPorts);
  form.show();
  const QColor background = form.palette().color(QPalette::Window);
  const QColor ink = form.palette().color(QPalette::WindowText);
  // Lit comes first, so the second round also shows that the ring is removed when the lamp goes
  // out.
  for (bool lit : {true, false}) {
    form.Behaviour().ConnectionLamp().ConnectionChanged(lit);
    const QImage shot = form.grab().toImage();
    const QPoint lamp = form.ConnectionLamp().pos();
    // The middles of the four sides: the area is 25 pixels wide, so its outermost pixels are 0 and
    // 24.
    for (QPoint edge : {QPoint(0, 12), QPoint(24, 12), QPoint(12, 0), QPoint(12, 24)})
      EXPECT_EQ(shot.pixelColor(lamp + edge), lit ? ink : background)
          << "lit " << lit << " at " << edge.x() << "," << edge.y();
    EXPECT_EQ(shot.pixelColor(lamp + QPoint(12, 12)), lit ? QColor(255, 0, 0) : QColor(128, 0, 0));
  }
}

TEST_F(WindowTest, LampChangeHandlesPendingEventsBeforeReturning) {
  QtMainWindow form("Title", boxes, PlatformDeviceLayer(), NoPorts);
  form.show();
  bool handled = false;
  // A queued call runs only when events are processed. Nothing else here does that before the
  // check, so the flag can be set only from within TransmissionChanged.
  QMetaObject::invokeMethod(
      &form, [&] { handled = true; }, Qt::QueuedConnection);
  form.Behaviour().TransmitLamp().TransmissionChanged(true);
  EXPECT_TRUE(handled);
}

TEST_F(WindowTest, CentredOnScreenAtFirstShowing) {
  QtMainWindow form("Title", boxes, PlatformDeviceLayer(), NoPorts);
  form.show();
  // The whole screen, not the available area that leaves out panels.
  const QRect screen = form.screen()->geometry();
  const QPoint centre = form.frameGeometry().center();
  // Generous: the frame's size may be known only after mapping.
  EXPECT_NEAR(centre.x(), screen.center().x(), 20);
  EXPECT_NEAR(centre.y(), screen.center().y(), 20);
}

TEST_F(WindowTest, FocusGoesToConfigWheneverTheWindowBecomesActive) {
  QtMainWindow form("Title", boxes, PlatformDeviceLayer(), NoPorts);
  ShowActive(form);
  EXPECT_TRUE(form.ConfigButton().hasFocus());
  // Moves focus off Config first; otherwise the last check could not tell focus being set on
  // activation from focus merely being kept.
  form.CloseButton().setFocus();
  ASSERT_TRUE(form.CloseButton().hasFocus());
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  EXPECT_TRUE(form.ConfigButton().hasFocus());
}

TEST_F(WindowTest, TabMovesConfigTransferClose) {
  QtMainWindow form("Title", boxes, PlatformDeviceLayer(), NoPorts);
  ShowActive(form);
  // Starts with Transfer because Config already has the focus; the last two entries check that Tab
  // wraps round from Close and goes on.
  const std::vector<QWidget*> order = {&form.TransferButton(), &form.CloseButton(),
                                       &form.ConfigButton(), &form.TransferButton()};
  for (QWidget* next : order) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
  }
}

TEST_F(WindowTest, TabSkipsTransferWhenNoInstallerFound) {
  // Must come before the form is built, so that the window finds no installer and disables
  // Transfer.
  std::filesystem::remove(dir.Path() / "VESKA.BAS");
  QtMainWindow form("Title", boxes, PlatformDeviceLayer(), NoPorts);
  ShowActive(form);
  ASSERT_FALSE(form.TransferButton().isEnabled());
  EXPECT_TRUE(form.ConfigButton().hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), &form.CloseButton());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), &form.ConfigButton());
}

// Enter and Space press the focused button; here Close, whose effect is plain to see.
TEST_F(WindowTest, EnterOrSpacePressesTheFocusedButton) {
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    // A new form for each key, since a successful press closes the window.
    QtMainWindow form("Title", boxes, PlatformDeviceLayer(), NoPorts);
    ShowActive(form);
    QTest::keyClick(&form.ConfigButton(), Qt::Key_Tab);
    QTest::keyClick(&form.TransferButton(), Qt::Key_Tab);
    ASSERT_TRUE(form.CloseButton().hasFocus());
    QTest::keyClick(&form.CloseButton(), key);
    EXPECT_FALSE(form.isVisible()) << key;
  }
}

TEST_F(WindowTest, EnterPressesTransferWhenFocusedNotSomeDefault) {
  QtMainWindow form("Title", boxes, PlatformDeviceLayer(), NoPorts);
  // A path that cannot be opened makes the transfer end at once with an error box, which serves as
  // proof that Return pressed Transfer and not another button.
  form.ComPort().SetPort("/nonexistent/veska-tty");
  ShowActive(form);
  QTest::keyClick(&form.ConfigButton(), Qt::Key_Tab);
  ASSERT_TRUE(form.TransferButton().hasFocus());
  QTest::keyClick(&form.TransferButton(), Qt::Key_Return);
  ASSERT_EQ(boxes.shown.size(), 1u);  // the transfer ran and failed to open the port
  EXPECT_EQ(boxes.shown[0].kind, ShownBox::Error);
  EXPECT_TRUE(form.isVisible());
}

TEST_F(WindowTest, EscapeDoesNothing) {
  QtMainWindow form("Title", boxes, PlatformDeviceLayer(), NoPorts);
  ShowActive(form);
  // Sent to the focused button and then to the window itself, so that neither path may close it.
  QTest::keyClick(&form.ConfigButton(), Qt::Key_Escape);
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.ConfigButton().hasFocus());
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(WindowTest, CloseButtonAndCloseRequestEndTheWindowWithoutAsking) {
  for (int way = 0; way < 2; ++way) {
    QtMainWindow form("Title", boxes, PlatformDeviceLayer(), NoPorts);
    form.show();
    if (way == 0)
      QTest::mouseClick(&form.CloseButton(), Qt::LeftButton);
    else
      form.close();  // the close box, the system menu and Alt+F4 all arrive as a close request
    EXPECT_FALSE(form.isVisible()) << way;
    EXPECT_TRUE(boxes.shown.empty());
  }
}

TEST_F(WindowTest, ConfigOpensTheSetupDialogModally) {
  QtMainWindow form("Title", boxes, PlatformDeviceLayer(), NoPorts);
  ShowActive(form);
  int dialogs = 0;
  // Whatever modal dialog comes up is counted and dismissed.
  QTimer watcher;
  // The click on Config does not return while the modal dialog is up, so the dialog has to be
  // dismissed from a timer that fires inside its event loop. Once rejected it is no longer the
  // active modal widget, so a later tick does not count it again.
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      ++dialogs;
      dialog->reject();
    }
  });
  watcher.start(20);
  QTest::mouseClick(&form.ConfigButton(), Qt::LeftButton);
  watcher.stop();
  EXPECT_EQ(dialogs, 1);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(form.isVisible());
}

// SIGTERM taken while the Setup dialog is up: the dialog goes as if cancelled, then the window
// closes, and the program is to exit with 128 plus the signal's number.
TEST_F(WindowTest, AnEndSignalCancelsTheSetupDialogAndClosesTheWindow) {
  QtMainWindow form("Title", boxes, PlatformDeviceLayer(), NoPorts);
  // Tells the application which window an end signal is to close.
  TestApp().SetMainWindow(&form);
  ShowActive(form);
  const std::string portBefore = form.ComPort().Port();
  bool dialogUp = false;
  // Set before the dialog opens, because OnConfigPressed returns only once the dialog is gone.
  // Whether the dialog is up is noted before the signal, which takes it down.
  QTimer::singleShot(50, [&] {
    dialogUp = qobject_cast<QDialog*>(QApplication::activeModalWidget()) != nullptr;
    TestApp().OnEndSignal(SIGTERM);
  });
  form.Behaviour().OnConfigPressed();
  EXPECT_TRUE(dialogUp);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(form.Behaviour().EndRequested());
  // A cancelled dialog must leave the port setting as it was.
  EXPECT_EQ(form.ComPort().Port(), portBefore);
  EXPECT_TRUE(boxes.shown.empty());
  // With SIGTERM being 15 on Linux, the status is 143.
  EXPECT_EQ(TestApp().ExitStatus(), 128 + SIGTERM);
  // The application outlives this local form, so the pointer is cleared before the form is
  // destroyed. The checks above are EXPECTs, which let the test run on to this line even when one
  // fails.
  TestApp().SetMainWindow(nullptr);
}

}  // namespace
