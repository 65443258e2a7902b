// The Qt front end's wiring of a transfer, with a pseudo-terminal as the device: a click on
// Transfer reaches the behaviour, its boxes and the status line show on the Qt window, the lamp
// widgets repaint each change, clicks and the close box queued in Qt's event loop are taken at
// lamp changes, the watcher's wake-up comes through the event loop, and the teardown. What the
// window decides in each of these cases is tested in tests/window.
#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/qt/qt_main_window.h"
#include "app_test_support.h"
#include "lamp_watcher.h"
#include "pty_pair.h"

using namespace std::chrono_literals;

namespace {

const std::string kInstaller = "10 PRINT 1\r\n20 PRINT 2\n30 END";

// Counts modal dialogs that come up while it runs and dismisses them.
class ModalDialogCounter {
 public:
  ModalDialogCounter() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        ++count;
        dialog->reject();
      }
    });
    timer_.start(20);
  }
  int count = 0;

 private:
  QTimer timer_;
};

// Runs a function when the window is hidden, which is when a close request has been accepted.
class HideWatcher : public QObject {
 public:
  HideWatcher(QWidget& window, std::function<void()> onHide) : onHide_(std::move(onHide)) {
    window.installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) onHide_();
    return false;
  }

 private:
  std::function<void()> onHide_;
};

class TransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.WriteFile("VESKA.BAS", kInstaller);
    device.StartRecording();
    form.ComPort().SetPort(device.SlavePath());
    form.show();
    ASSERT_EQ(form.Behaviour().Choice(), InstallerChoice::Veska);
  }

  void Press(QPushButton& button) { QTest::mouseClick(&button, Qt::LeftButton); }

  WorkingDirectory dir;
  PtyPair device;
  RecordingBoxes boxes;
  QtMainWindow form{"Send", boxes, PlatformDeviceLayer(), NoPorts};
};

TEST_F(TransferTest, TheTransferButtonReachesTheWindowAndTheLampWidgetsRepaintEachChange) {
  std::vector<bool> connectionChanges, transmitChanges;
  QString statusAtFirstWrite;
  QObject::connect(&form.ConnectionLamp(), &LampWidget::Changed,
                   [&](bool lit) { connectionChanges.push_back(lit); });
  QObject::connect(&form.TransmitLamp(), &LampWidget::Changed, [&](bool lit) {
    if (lit && statusAtFirstWrite.isEmpty()) statusAtFirstWrite = form.StatusLine().text();
    transmitChanges.push_back(lit);
  });
  Press(form.TransferButton());

  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].kind, ShownBox::Message);
  EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Done."));
  EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Send"));
  EXPECT_EQ(boxes.shown[0].owner, &form);
  EXPECT_EQ(connectionChanges, (std::vector<bool>{true, false}));
  EXPECT_EQ(std::count(transmitChanges.begin(), transmitChanges.end(), true),
            4);  // three lines and 0x1A
  EXPECT_EQ(statusAtFirstWrite, QStringLiteral("Sending line 1 of 3"));
  EXPECT_EQ(form.StatusLine().text(), QStringLiteral("VESKA.BAS found."));
  EXPECT_TRUE(form.isVisible());
}

// Clicks queued in Qt's event loop during the transfer are taken at the next lamp change and
// reach the window while it is sending, which drops them; Config keeps its enabled look.
TEST_F(TransferTest, ClicksQueuedDuringTheTransferAreTakenAtALampChangeAndDoNothing) {
  LampWatcher watcher(form.Behaviour());
  ModalDialogCounter dialogs;
  int clicksWhileSending = 0;
  for (QPushButton* button : {&form.ConfigButton(), &form.TransferButton()})
    QObject::connect(button, &QPushButton::clicked, [&] {
      if (form.Behaviour().Phase() == TransferPhase::Sending) ++clicksWhileSending;
    });
  bool configLookedEnabled = false;
  bool queued = false;
  watcher.onMoment = [&](const Moment& m) {
    if (m.what != Moment::Transmission || !m.on || queued) return;
    queued = true;
    configLookedEnabled = form.ConfigButton().isEnabled();
    QMetaObject::invokeMethod(&form.ConfigButton(), &QPushButton::click, Qt::QueuedConnection);
    QMetaObject::invokeMethod(&form.TransferButton(), &QPushButton::click, Qt::QueuedConnection);
  };
  Press(form.TransferButton());
  EXPECT_TRUE(configLookedEnabled);
  EXPECT_EQ(clicksWhileSending, 2);
  EXPECT_EQ(dialogs.count, 0);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Done."));
}

// The close box queued in Qt's event loop is taken at the first lamp change: the window refuses
// to close while the transfer runs and hides once it has returned.
TEST_F(TransferTest, ACloseQueuedDuringTheTransferHidesTheWindowOnlyAfterDone) {
  bool visibleAtDone = false, requestedAtDone = false;
  int closings = 0;
  boxes.onShow = [&](const ShownBox&) {
    visibleAtDone = form.isVisible();
    requestedAtDone = form.Behaviour().CloseRequested();
  };
  HideWatcher hidden(form, [&] { ++closings; });
  QMetaObject::invokeMethod(&form, &QWidget::close, Qt::QueuedConnection);
  Press(form.TransferButton());

  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Done."));
  EXPECT_TRUE(visibleAtDone);
  EXPECT_TRUE(requestedAtDone);
  EXPECT_EQ(closings, 1);
  EXPECT_FALSE(form.isVisible());
}

// The watcher's hand-over wakes the Qt event loop: the transmit lamp goes out when the output
// has drained, with no further port call.
TEST_F(TransferTest, HandedOverOutputEmptySwitchesTransmitLampOff) {
  form.ComPort().Open();
  EXPECT_TRUE(form.ConnectionLamp().Lit());
  form.ComPort().WriteStr(u"x");
  QElapsedTimer waited;
  waited.start();
  while (form.TransmitLamp().Lit() && waited.elapsed() < 5000) QTest::qWait(10);
  EXPECT_FALSE(form.TransmitLamp().Lit());
  form.ComPort().Close();
}

// Closing the Qt window with the port open (as a failed transfer leaves it) and destroying it
// releases the device, and no lamp widget is repainted on the way out.
TEST(Teardown, ClosingTheWindowWithThePortOpenReleasesTheDevice) {
  WorkingDirectory dir;
  PtyPair device;
  RecordingBoxes boxes;
  auto form = std::make_unique<QtMainWindow>("Send", boxes, PlatformDeviceLayer(), NoPorts);
  form->ComPort().SetPort(device.SlavePath());
  form->show();
  form->ComPort().Open();
  ASSERT_TRUE(form->ConnectionLamp().Lit());
  int repaints = 0;
  for (LampWidget* lamp : {&form->ConnectionLamp(), &form->TransmitLamp()})
    QObject::connect(lamp, &LampWidget::Changed, [&](bool) { ++repaints; });
  form->close();
  form.reset();
  EXPECT_EQ(repaints, 0);
  TComPort again;
  again.SetPort(device.SlavePath());
  EXPECT_NO_THROW(again.Open());
  again.Close();
}

}  // namespace
