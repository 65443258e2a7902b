// The Qt front end's wiring of a transfer, with a pseudo-terminal as the device: a click on
// Transfer reaches the behaviour, the lamp widgets paint each change, clicks taken at lamp changes,
// the close box during a transfer, the watcher's wake-up through the event loop, and the teardown.
#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/qt/qt_main_window.h"
#include "app_test_support.h"
#include "lamp_watcher.h"
#include "pty_pair.h"

using namespace std::chrono_literals;

namespace {

const std::string kInstaller = "10 PRINT 1\r\n20 PRINT 2\n30 END";
const std::string kWire = "10 PRINT 1\r\n20 PRINT 2\r\n30 END\r\n\x1A";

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

TEST_F(TransferTest, ButtonPressSendsInstallerAndShowsDoneWithLampsFollowingThePort) {
  LampWatcher watcher(form.Behaviour());
  // What the transmit lamp was set to, and whether the port was open and lit then. A write's
  // "on" may be followed at once by the "off" of an output-empty event handed over meanwhile.
  struct TxChange {
    bool lit, connected, connectionLamp;
  };
  std::vector<TxChange> txChanges;
  QObject::connect(&form.TransmitLamp(), &LampWidget::Changed, [&](bool lit) {
    txChanges.push_back({lit, form.ComPort().Connected(), form.ConnectionLamp().Lit()});
  });
  bool closedAtDone = false;
  std::string receivedAtDone;
  boxes.onShow = [&](const ShownBox&) {
    closedAtDone = !form.ComPort().Connected();
    receivedAtDone = device.WaitForBytes(kWire.size(), 5000ms);
  };
  Press(form.TransferButton());

  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].kind, ShownBox::Message);
  EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Done."));
  EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Send"));
  EXPECT_EQ(boxes.shown[0].owner, &form);
  EXPECT_TRUE(closedAtDone);
  EXPECT_EQ(receivedAtDone, kWire);

  ExpectLampsFollowedOneTransfer(watcher.moments);
  int writes = 0;
  for (const TxChange& c : txChanges) {
    if (!c.lit) continue;
    ++writes;
    EXPECT_TRUE(c.connected);
    EXPECT_TRUE(c.connectionLamp);
  }
  EXPECT_EQ(writes, 4);  // three lines and the closing 0x1A
  EXPECT_FALSE(form.ConnectionLamp().Lit());
  EXPECT_FALSE(form.Behaviour().ConfigInert());
  EXPECT_TRUE(form.isVisible());
}

TEST_F(TransferTest, ConfigAndTransferDoNothingWhileTheTransferRuns) {
  LampWatcher watcher(form.Behaviour());
  ModalDialogCounter dialogs;
  int presses = 0;
  watcher.onMoment = [&](const Moment& m) {
    if (m.what != Moment::Transmission || !m.on || presses++ > 0) return;
    // At the first write, as a user's clicks handled at a lamp change would be. Config keeps
    // its enabled look; a press of it does nothing.
    EXPECT_TRUE(form.ConfigButton().isEnabled());
    EXPECT_TRUE(form.Behaviour().ConfigInert());
    Press(form.ConfigButton());
    Press(form.TransferButton());
  };
  Press(form.TransferButton());
  EXPECT_EQ(presses, 4);
  EXPECT_EQ(dialogs.count, 0);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Done."));
  EXPECT_EQ(device.WaitForBytes(kWire.size() + 1, 500ms), kWire);  // one transfer's bytes, no more
  // Afterwards Config is attached again: it opens the settings dialog.
  watcher.Unbind();
  Press(form.ConfigButton());
  EXPECT_EQ(dialogs.count, 1);
}

TEST_F(TransferTest, CloseDuringTransferEndsProgramOnlyAfterLastByteAndClose) {
  bool visibleAtDone = false, requestedAtDone = false, openAtEnd = true;
  int closings = 0;
  std::string receivedAtEnd;
  boxes.onShow = [&](const ShownBox&) {
    visibleAtDone = form.isVisible();
    requestedAtDone = form.Behaviour().CloseRequested();
  };
  HideWatcher hidden(form, [&] {
    ++closings;
    openAtEnd = form.ComPort().Connected();
    receivedAtEnd = device.WaitForBytes(kWire.size(), 5000ms);
  });
  // Taken at the first lamp change, when the port has just opened.
  QMetaObject::invokeMethod(&form, &QWidget::close, Qt::QueuedConnection);
  Press(form.TransferButton());

  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Done."));
  EXPECT_TRUE(visibleAtDone);
  EXPECT_TRUE(requestedAtDone);
  EXPECT_EQ(closings, 1);
  EXPECT_FALSE(openAtEnd);
  EXPECT_EQ(receivedAtEnd, kWire);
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

// A long installer: the status line counts up in navy while the lines go out, read at every
// write, and shows the detection's text again once the transfer has ended.
TEST_F(TransferTest, TheStatusLineCountsUpDuringALongTransferAndComesBack) {
  std::string installer;
  for (int n = 1; n <= 300; ++n) installer += std::to_string(n * 10) + " PRINT " + std::to_string(n) + "\r\n";
  dir.WriteFile("VESKA.BAS", installer);
  form.ComPort().SetBaudRate(brCustom);  // no pause between the lines
  std::vector<QString> shown;
  QObject::connect(&form.TransmitLamp(), &LampWidget::Changed, [&](bool lit) {
    if (!lit) return;
    shown.push_back(form.StatusLine().text());
    EXPECT_EQ(form.StatusLine().palette().color(QPalette::WindowText), QColor(0, 0, 128));
  });
  QString atDone;
  boxes.onShow = [&](const ShownBox&) { atDone = form.StatusLine().text(); };
  Press(form.TransferButton());
  ASSERT_EQ(shown.size(), 301u);  // 300 lines and 0x1A
  for (std::size_t n : {1u, 2u, 150u, 299u, 300u})
    EXPECT_EQ(shown[n - 1], QStringLiteral("Sending line %1 of 300").arg(n)) << n;
  EXPECT_EQ(shown[300], QStringLiteral("Sending line 300 of 300"));
  EXPECT_EQ(atDone, QStringLiteral("VESKA.BAS found."));
  EXPECT_EQ(form.StatusLine().text(), QStringLiteral("VESKA.BAS found."));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Done."));
}

TEST(Teardown, WindowClosedWithPortOpenClosesPortWithoutTellingTheLamps) {
  WorkingDirectory dir;
  PtyPair device;
  RecordingBoxes boxes;
  auto form = std::make_unique<QtMainWindow>("Send", boxes, PlatformDeviceLayer(), NoPorts);
  form->ComPort().SetPort(device.SlavePath());
  form->show();
  form->ComPort().Open();  // as a failed transfer leaves it
  ASSERT_TRUE(form->ConnectionLamp().Lit());
  struct Listener : ComIndicator {
    int heard = 0;
    void ConnectionChanged(bool) override { ++heard; }
    void TransmissionChanged(bool) override { ++heard; }
  } listener;
  form->ComPort().BindIndicator(listener);
  form->close();
  form.reset();
  EXPECT_EQ(listener.heard, 0);
  // The device was let go: it can be opened again at once.
  TComPort again;
  again.SetPort(device.SlavePath());
  EXPECT_NO_THROW(again.Open());
  again.Close();
}

}  // namespace
