// The window as it looks and takes the keyboard: sizes, positions, texts, fonts, colours, focus,
// tab order, keys, and the ways to close it.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFontInfo>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/main_window.h"
#include "app_test_support.h"

namespace {

// Each test makes its form as a local of the test body, after SetUp has written the file. The form
// is therefore destroyed before boxes and dir, which are members of the fixture.
class WindowTest : public ::testing::Test {
 protected:
  // Written relative to the new working directory. With this file present Button1 takes part in
  // the tab order; the test that removes it expects Button1 to be disabled.
  void SetUp() override { dir.WriteFile("VESKA.BAS", "10 REM\r\n"); }

  // Shows the window and waits until it is the active one, as at a real start.
  void ShowActive(TForm1& form) {
    form.show();
    form.activateWindow();
    // A failed ASSERT returns only from this helper: the calling test is marked as failed but runs
    // on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }

  WorkingDirectory dir;
  RecordingBoxes boxes;
};

TEST_F(WindowTest, ClientAreaIsFixedAt403By68) {
  TForm1 form(QStringLiteral("Title"), boxes);
  EXPECT_EQ(form.size(), QSize(403, 68));  // set before the first showing
  form.show();
  EXPECT_EQ(form.size(), QSize(403, 68));
  EXPECT_EQ(form.minimumSize(), QSize(403, 68));
  EXPECT_EQ(form.maximumSize(), QSize(403, 68));
  // Equal minimum and maximum sizes make Qt clamp the request, so 600 by 200 comes back as 403 by
  // 68.
  form.resize(600, 200);
  EXPECT_EQ(form.size(), QSize(403, 68));
}

TEST_F(WindowTest, CaptionFrameAndBackground) {
  TForm1 form(QStringLiteral("Title"), boxes);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("VESKA インストーラ転送ツール"));
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(form.isWindow());
  // Compares two palette roles instead of a fixed colour, so the check holds under whatever
  // palette the run has.
  EXPECT_EQ(form.palette().color(QPalette::Window), form.palette().color(QPalette::Button));
  EXPECT_TRUE(form.autoFillBackground());
}

TEST_F(WindowTest, ControlsSitWhereTheLayoutSays) {
  TForm1 form(QStringLiteral("Title"), boxes);
  form.show();
  struct Place {
    QWidget* control;
    QRect geometry;
  };
  // Each rectangle is x, y, width, height. The lamps touch (343 + 25 = 368), the buttons are 6
  // apart (8 + 125 + 6 = 139, 139 + 125 + 6 = 270), and the last button ends at 395, which leaves
  // the same margin of 8 on the right of the 403 wide window as on the left.
  const Place places[] = {
      {&form.Label1, {8, 8, 329, 25}},   {&form.ComLed1, {343, 8, 25, 25}},
      {&form.ComLed2, {368, 8, 25, 25}}, {&form.Button2, {8, 35, 125, 25}},
      {&form.Button1, {139, 35, 125, 25}}, {&form.Button3, {270, 35, 125, 25}},
  };
  for (const Place& p : places) EXPECT_EQ(p.control->geometry(), p.geometry) << p.control->metaObject()->className();
  EXPECT_EQ(form.Button2.text(), QStringLiteral("Config"));
  EXPECT_EQ(form.Button1.text(), QStringLiteral("Transfer VESKA installer"));
  EXPECT_EQ(form.Button3.text(), QStringLiteral("Close"));
  // An ampersand in a QPushButton's text would create an Alt shortcut, so its absence shows that
  // the buttons have none.
  for (QPushButton* b : {&form.Button1, &form.Button2, &form.Button3}) {
    EXPECT_FALSE(b->isDefault());
    EXPECT_FALSE(b->text().contains(u'&'));
  }
  EXPECT_EQ(form.Label1.focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(form.ComLed1.focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(form.ComLed2.focusPolicy(), Qt::NoFocus);
}

TEST_F(WindowTest, FontsAndStatusLineLook) {
  TForm1 form(QStringLiteral("Title"), boxes);
  form.show();
  // QFont reports the family that was asked for, even where it is not installed. Only QFontInfo,
  // used further down, tells which face was really matched.
  EXPECT_EQ(form.font().family(), QStringLiteral("Tahoma"));
  EXPECT_EQ(form.font().pixelSize(), 11);
  EXPECT_EQ(form.Button1.font().pixelSize(), 11);
  EXPECT_EQ(form.Label1.font().family(), QStringLiteral("Tahoma"));
  EXPECT_EQ(form.Label1.font().pixelSize(), 11);
  EXPECT_TRUE(form.Label1.font().bold());
  EXPECT_EQ(form.Label1.alignment(), Qt::AlignCenter);
  EXPECT_EQ(form.Label1.palette().color(QPalette::WindowText), QColor(0, 0, 128));
  // The metric stand-in is really in use where fonts-wine is installed.
  if (QFile::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"))) {
    EXPECT_EQ(QFontInfo(form.font()).family(), QStringLiteral("Tahoma"));
  }
}

TEST_F(WindowTest, LampsStartUnlitAndBoundToThePort) {
  TForm1 form(QStringLiteral("Title"), boxes);
  EXPECT_FALSE(form.ComLed1.Lit());
  EXPECT_FALSE(form.ComLed2.Lit());
  EXPECT_EQ(form.ComLed1.ComPort(), &form.ComPort);
  EXPECT_EQ(form.ComLed2.ComPort(), &form.ComPort);
  EXPECT_EQ(form.ComLed1.Signal(), lsConn);
  EXPECT_EQ(form.ComLed2.Signal(), lsTx);
  EXPECT_FALSE(form.ComPort.Connected());
}

TEST_F(WindowTest, LampDrawsItsPictureAtFiveFiveWithCornersShowingTheBackground) {
  TForm1 form(QStringLiteral("Title"), boxes);
  form.show();
  struct Case {
    bool lit;
    QColor centre;
  };
  // Both states run on the same form, unlit first, so the second pass also shows that a change of
  // state repaints the lamp.
  for (const Case& c : {Case{false, QColor(128, 0, 0)}, Case{true, QColor(255, 0, 0)}}) {
    form.ComLed1.ConnectionChanged(c.lit);
    // The whole window, so that what shows through the lamp is the window's own background.
    const QImage shot = form.grab().toImage();
    const QPoint lamp = form.ComLed1.pos();
    // The picture covers offsets 5 to 19 in the lamp, 15 pixels each way, so its middle is 5 + 7 =
    // 12. With the lamp at (343, 8) this reads window pixel (355, 20). Image pixels match window
    // coordinates only at a device pixel ratio of 1.
    EXPECT_EQ(shot.pixelColor(lamp + QPoint(5 + 7, 5 + 7)), c.centre) << c.lit;
    const QColor background = form.palette().color(QPalette::Window);
    for (QPoint corner : {QPoint(5, 5), QPoint(19, 5), QPoint(5, 19), QPoint(19, 19)})
      EXPECT_EQ(shot.pixelColor(lamp + corner), background) << "olive corner must be transparent";
    EXPECT_EQ(shot.pixelColor(lamp + QPoint(2, 12)), background) << "outside the picture";
  }
}

TEST_F(WindowTest, EachLampFollowsOnlyItsOwnNotification) {
  TForm1 form(QStringLiteral("Title"), boxes);
  // The crossed notifications come first, while both lamps are off, so a lamp that reacted to the
  // wrong one would be seen lit.
  form.ComLed1.TransmissionChanged(true);
  form.ComLed2.ConnectionChanged(true);
  EXPECT_FALSE(form.ComLed1.Lit());
  EXPECT_FALSE(form.ComLed2.Lit());
  form.ComLed1.ConnectionChanged(true);
  form.ComLed2.TransmissionChanged(true);
  EXPECT_TRUE(form.ComLed1.Lit());
  EXPECT_TRUE(form.ComLed2.Lit());
  form.ComLed2.ConnectionChanged(false);  // closing the port does not switch transmit off
  EXPECT_TRUE(form.ComLed2.Lit());
}

TEST_F(WindowTest, LampChangeHandlesPendingEventsBeforeReturning) {
  TForm1 form(QStringLiteral("Title"), boxes);
  form.show();
  bool handled = false;
  // A queued call waits until events are processed. Nothing else in the test processes them after
  // this point, so handled can turn true only if the lamp change does so itself.
  QMetaObject::invokeMethod(&form, [&] { handled = true; }, Qt::QueuedConnection);
  form.ComLed2.TransmissionChanged(true);
  EXPECT_TRUE(handled);
}

TEST_F(WindowTest, CentredOnScreenAtFirstShowing) {
  TForm1 form(QStringLiteral("Title"), boxes);
  form.show();
  const QRect screen = form.screen()->geometry();
  const QPoint centre = form.frameGeometry().center();
  // Generous: the frame's size may be known only after mapping.
  EXPECT_NEAR(centre.x(), screen.center().x(), 20);
  EXPECT_NEAR(centre.y(), screen.center().y(), 20);
}

TEST_F(WindowTest, FocusGoesToConfigWheneverTheWindowBecomesActive) {
  TForm1 form(QStringLiteral("Title"), boxes);
  ShowActive(form);
  EXPECT_TRUE(form.Button2.hasFocus());
  // Focus is moved away from Button2 first because Qt by itself gives a reactivated window its
  // last focus widget back. Without this step the final check would pass even if the window did
  // nothing on activation.
  form.Button3.setFocus();
  ASSERT_TRUE(form.Button3.hasFocus());
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  EXPECT_TRUE(form.Button2.hasFocus());
}

TEST_F(WindowTest, TabMovesConfigTransferClose) {
  TForm1 form(QStringLiteral("Title"), boxes);
  ShowActive(form);
  // Focus starts on Button2, so the third Tab completes the ring and the fourth shows that it goes
  // round again.
  const std::vector<QWidget*> order = {&form.Button1, &form.Button3, &form.Button2, &form.Button1};
  for (QWidget* next : order) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
  }
}

TEST_F(WindowTest, TabSkipsTransferWhenNoInstallerFound) {
  // SetUp has already written the file, so it has to go before the form is made. Tab passes over
  // disabled widgets, which leaves a ring of Button2 and Button3.
  std::filesystem::remove(dir.Path() / "VESKA.BAS");
  TForm1 form(QStringLiteral("Title"), boxes);
  ShowActive(form);
  ASSERT_FALSE(form.Button1.isEnabled());
  EXPECT_TRUE(form.Button2.hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), &form.Button3);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), &form.Button2);
}

// Enter and Space press the focused button; here Close, whose effect is plain to see.
TEST_F(WindowTest, EnterOrSpacePressesTheFocusedButton) {
  // Each key needs a form of its own, since a successful press hides the window. Key_Return is the
  // main key and Key_Enter the one on the keypad.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    TForm1 form(QStringLiteral("Title"), boxes);
    ShowActive(form);
    QTest::keyClick(&form.Button2, Qt::Key_Tab);
    QTest::keyClick(&form.Button1, Qt::Key_Tab);
    // keyClick delivers to the widget it is given whether or not that has focus, so the focus must
    // be checked separately before the key under test is sent.
    ASSERT_TRUE(form.Button3.hasFocus());
    QTest::keyClick(&form.Button3, key);
    EXPECT_FALSE(form.isVisible()) << key;
  }
}

TEST_F(WindowTest, EnterPressesTransferWhenFocusedNotSomeDefault) {
  TForm1 form(QStringLiteral("Title"), boxes);
  // A path that cannot be opened makes the press leave exactly one recorded error box, without
  // needing a device. Had Button3 taken the key instead, the window would be hidden and no box
  // recorded.
  form.ComPort.SetPort("/nonexistent/veska-tty");
  ShowActive(form);
  QTest::keyClick(&form.Button2, Qt::Key_Tab);
  ASSERT_TRUE(form.Button1.hasFocus());
  QTest::keyClick(&form.Button1, Qt::Key_Return);
  ASSERT_EQ(boxes.shown.size(), 1u);  // the transfer ran and failed to open the port
  EXPECT_EQ(boxes.shown[0].kind, ShownBox::Error);
  EXPECT_TRUE(form.isVisible());
}

TEST_F(WindowTest, EscapeDoesNothing) {
  TForm1 form(QStringLiteral("Title"), boxes);
  ShowActive(form);
  QTest::keyClick(&form.Button2, Qt::Key_Escape);
  // Sent to the window directly as well as to the focused button, so a handler on either would be
  // noticed. A QDialog, for comparison, closes on Escape by default.
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.Button2.hasFocus());
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(WindowTest, CloseButtonAndCloseRequestEndTheWindowWithoutAsking) {
  // Pass 0 clicks Button3 and pass 1 calls close(), each on a new form. Any confirmation box would
  // be recorded in boxes, which both passes share.
  for (int way = 0; way < 2; ++way) {
    TForm1 form(QStringLiteral("Title"), boxes);
    form.show();
    if (way == 0)
      QTest::mouseClick(&form.Button3, Qt::LeftButton);
    else
      form.close();  // the close box, the system menu and Alt+F4 all arrive as a close request
    EXPECT_FALSE(form.isVisible()) << way;
    EXPECT_TRUE(boxes.shown.empty());
  }
}

TEST_F(WindowTest, ConfigOpensTheSetupDialogModally) {
  TForm1 form(QStringLiteral("Title"), boxes);
  ShowActive(form);
  int dialogs = 0;
  // Whatever modal dialog comes up is counted and dismissed.
  QTimer watcher;
  // Ticks before a dialog is up do nothing, as qobject_cast gives null for a null or different
  // widget. The counter is declared before the timer, so it outlives the connection that refers to
  // it.
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      ++dialogs;
      dialog->reject();
    }
  });
  // The timer must be running before the click: the click returns only after the modal dialog has
  // ended, and the ticks that dismiss it arrive through the dialog's own event loop. If the dialog
  // did not block, the watcher would be stopped before it counted anything.
  watcher.start(20);
  QTest::mouseClick(&form.Button2, Qt::LeftButton);
  watcher.stop();
  EXPECT_EQ(dialogs, 1);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(form.isVisible());
}

}  // namespace
