// The main window's behaviour against a recording front end, with a pseudo-terminal as the
// device: the Transfer command end to end, the lamps following the port, the inert Config
// button, close requests during a transfer, failures in the error box, and the teardown.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lamp_watcher.h"
#include "pty_pair.h"
#include "recording_view.h"
#include "working_directory.h"

using namespace std::chrono_literals;

namespace {

const std::string kInstaller = "10 PRINT 1\r\n20 PRINT 2\n30 END";
const std::string kWire = "10 PRINT 1\r\n20 PRINT 2\r\n30 END\r\n\x1A";

class TransferCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.WriteFile("VESKA.BAS", kInstaller);
    device.StartRecording();
    window.ComPort().SetPort(device.SlavePath());
    view.Attach(window);
    window.OnShow();
    ASSERT_EQ(window.Choice(), InstallerChoice::Veska);
  }

  WorkingDirectory dir;
  PtyPair device;
  RecordingView view;
  // The settings dialog's Port list; never the machine's own ports.
  std::vector<std::string> ports;
  MainWindow window{view, "Send", PlatformDeviceLayer(), [this] { return ports; }};
};

TEST_F(TransferCommand, SendsTheInstallerAndShowsDoneWithTheLampsFollowingThePort) {
  LampWatcher watcher(window);
  // What the transmit lamp was set to, and whether the port was open and lit then. A write's
  // "on" may be followed at once by the "off" of an output-empty event handed over meanwhile.
  struct TxChange {
    bool lit, connected, connectionLamp;
  };
  std::vector<TxChange> txChanges;
  view.onLampRepaint = [&](const TComLed& lamp) {
    if (&lamp == &window.TransmitLamp())
      txChanges.push_back(
          {lamp.Lit(), window.ComPort().Connected(), window.ConnectionLamp().Lit()});
  };
  bool closedAtDone = false;
  std::string receivedAtDone;
  view.onBox = [&](const ShownBox&) {
    closedAtDone = !window.ComPort().Connected();
    receivedAtDone = device.WaitForBytes(kWire.size(), 5000ms);
  };
  window.OnTransferPressed();

  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].kind, ShownBox::Message);
  EXPECT_EQ(view.boxes[0].text, "Done.");
  EXPECT_EQ(view.boxes[0].caption, "Send");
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
  EXPECT_FALSE(window.ConnectionLamp().Lit());
  EXPECT_EQ(window.Phase(), TransferPhase::Idle);
  EXPECT_EQ(view.closes, 0);
}

// Every lamp change lets the front end handle what is pending before it returns: input posted at
// a repaint has been handled by the time the port's next indicator hears the same notification.
TEST_F(TransferCommand, EveryLampChangeProcessesPendingEventsBeforeReturning) {
  LampWatcher watcher(window);  // bound after the lamps: told once their change has returned
  int posted = 0;
  int handled = 0;
  view.onLampRepaint = [&](const TComLed&) {
    ++posted;
    view.Input([&] { ++handled; });
  };
  std::vector<int> unhandledAtMoments;
  watcher.onMoment = [&](const Moment&) { unhandledAtMoments.push_back(posted - handled); };
  window.OnTransferPressed();
  ASSERT_FALSE(unhandledAtMoments.empty());
  EXPECT_EQ(unhandledAtMoments, std::vector<int>(unhandledAtMoments.size(), 0));
  EXPECT_GE(posted, 6);  // opened, four writes, closed
  EXPECT_EQ(handled, posted);
}

// Clicks taken at every write, as a user's clicks handled at a lamp change would be, and while
// "Done." is up: Config and Transfer do nothing, so the transfer stays the port's only user (no
// second run, no interleaved bytes). Once "Done." has gone, Config works again.
TEST_F(TransferCommand, ConfigAndTransferDoNothingWhileTheTransferRuns) {
  LampWatcher watcher(window);
  int writes = 0;
  watcher.onMoment = [&](const Moment& m) {
    if (m.what != Moment::Transmission || !m.on) return;
    // At one transfer's writes only: a click that did start a transfer must not start more.
    if (++writes > 4) return;
    view.Input([&] { window.OnConfigPressed(); });
    view.Input([&] { window.OnTransferPressed(); });
  };
  TransferPhase phaseAtDone = TransferPhase::Idle;
  view.onBox = [&](const ShownBox&) {
    if (view.boxes.size() > 1) return;
    phaseAtDone = window.Phase();
    window.OnConfigPressed();
    window.OnTransferPressed();
  };
  window.OnTransferPressed();
  EXPECT_EQ(writes, 4);  // three lines and 0x1A: one transfer's writes
  EXPECT_EQ(view.setupDialogs, 0);
  EXPECT_EQ(phaseAtDone, TransferPhase::Sending);
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].text, "Done.");
  EXPECT_EQ(device.WaitForBytes(kWire.size() + 1, 500ms), kWire);  // one transfer's bytes, no more
  // Afterwards Config works again: it opens the settings dialog.
  watcher.Unbind();
  view.onBox = nullptr;
  EXPECT_EQ(window.Phase(), TransferPhase::Idle);
  window.OnConfigPressed();
  EXPECT_EQ(view.setupDialogs, 1);
}

TEST_F(TransferCommand, CloseDuringTheTransferEndsTheWindowOnlyAfterTheLastByteAndTheClosing) {
  int closesAtDone = -1;
  bool requestedAtDone = false;
  view.onBox = [&](const ShownBox&) {
    closesAtDone = view.closes;
    requestedAtDone = window.CloseRequested();
  };
  // Taken at the first lamp change, when the port has just opened.
  view.Input([&] { view.CloseWindow(); });
  window.OnTransferPressed();

  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].text, "Done.");
  EXPECT_EQ(closesAtDone, 0);
  EXPECT_TRUE(requestedAtDone);
  EXPECT_EQ(view.closes, 1);
  EXPECT_FALSE(window.ComPort().Connected());
  EXPECT_EQ(device.WaitForBytes(kWire.size(), 5000ms), kWire);
}

TEST_F(TransferCommand, CloseDuringAFailingTransferEndsTheWindowAfterTheErrorBox) {
  std::filesystem::remove(dir.Path() / "VESKA.BAS");
  int closesAtBox = -1;
  view.onBox = [&](const ShownBox&) { closesAtBox = view.closes; };
  view.Input([&] { view.CloseWindow(); });
  window.OnTransferPressed();
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].kind, ShownBox::Error);
  EXPECT_EQ(closesAtBox, 0);
  EXPECT_EQ(view.closes, 1);
}

TEST_F(TransferCommand, AFailureAfterOpeningLeavesThePortOpenAndLitThenTheNextTransferCompletes) {
  std::filesystem::rename(dir.Path() / "VESKA.BAS", dir.Path() / "away.bas");
  bool litDuringBox = false;
  view.onBox = [&](const ShownBox&) { litDuringBox = window.ConnectionLamp().Lit(); };
  window.OnTransferPressed();
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].kind, ShownBox::Error);
  // The file error names the file; it ends in a blank, so no full stop is added.
  EXPECT_NE(view.boxes[0].text.find("VESKA.BAS"), std::string::npos) << view.boxes[0].text;
  EXPECT_NE(view.boxes[0].text.back(), '.') << view.boxes[0].text;
  EXPECT_TRUE(litDuringBox);
  EXPECT_TRUE(window.ComPort().Connected());
  EXPECT_TRUE(window.ConnectionLamp().Lit());
  EXPECT_EQ(window.Phase(), TransferPhase::Idle);
  EXPECT_EQ(device.WaitForBytes(1, 300ms), "");

  std::filesystem::rename(dir.Path() / "away.bas", dir.Path() / "VESKA.BAS");
  view.onBox = nullptr;
  window.OnTransferPressed();
  ASSERT_EQ(view.boxes.size(), 2u);
  EXPECT_EQ(view.boxes[1].text, "Done.");
  EXPECT_EQ(device.WaitForBytes(kWire.size(), 5000ms), kWire);
  EXPECT_FALSE(window.ComPort().Connected());
  EXPECT_FALSE(window.ConnectionLamp().Lit());
}

TEST_F(TransferCommand, AFailedOpenShowsTheErrorBoxAndTheWindowStaysUsable) {
  window.ComPort().SetPort("/nonexistent/veska-tty");
  bool litDuringBox = true;
  TransferPhase phaseDuringBox = TransferPhase::Idle;
  view.onBox = [&](const ShownBox&) {
    litDuringBox = window.ConnectionLamp().Lit();
    phaseDuringBox = window.Phase();
  };
  window.OnTransferPressed();
  ASSERT_EQ(view.boxes.size(), 1u);
  const ShownBox& box = view.boxes[0];
  EXPECT_EQ(box.kind, ShownBox::Error);
  EXPECT_EQ(box.caption, "Send");
  EXPECT_EQ(box.text.rfind("Unable to open com port", 0), 0u) << box.text;
  EXPECT_FALSE(litDuringBox);  // the port stayed closed, so did its lamp
  // The transfer has returned; the box is modal, so input reaches the window only once it has gone.
  EXPECT_EQ(phaseDuringBox, TransferPhase::ReportingFailure);
  EXPECT_FALSE(window.ComPort().Connected());
  EXPECT_EQ(window.Phase(), TransferPhase::Idle);
  // Still usable: another press shows another box, Config opens the dialog, and Close closes.
  view.onBox = nullptr;
  window.OnTransferPressed();
  EXPECT_EQ(view.boxes.size(), 2u);
  window.OnConfigPressed();
  EXPECT_EQ(view.setupDialogs, 1);
  window.OnClosePressed();
  EXPECT_EQ(view.closes, 1);
}

// Line events the watcher hands over are handled by the front end's own event processing: the
// transmit lamp goes out when the output has drained, with no further port call.
TEST_F(TransferCommand, AHandedOverOutputEmptySwitchesTheTransmitLampOff) {
  window.ComPort().Open();
  EXPECT_TRUE(window.ConnectionLamp().Lit());
  window.ComPort().WriteStr(u"x");
  EXPECT_TRUE(view.RunUntil([&] { return !window.TransmitLamp().Lit(); }, 5000ms));
  window.ComPort().Close();
}

// "OK" in the settings dialog re-opens a port left open under a name that cannot be opened: the
// open error reaches the window's error box, the port is closed, and Config works again.
TEST_F(TransferCommand, AConfigWhoseOkFailsShowsTheErrorBoxAndTheDialogOpensAgain) {
  ports = {"/nonexistent/veska-tty"};
  window.ComPort().Open();  // as a failed transfer leaves it
  ASSERT_TRUE(window.ConnectionLamp().Lit());
  view.onSetupDialog = [](SetupForm& form) {
    form.Pick(SetupList::Port, 0);
    return true;
  };
  window.OnConfigPressed();
  ASSERT_EQ(view.boxes.size(), 1u);
  const ShownBox& box = view.boxes[0];
  EXPECT_EQ(box.kind, ShownBox::Error);
  EXPECT_EQ(box.caption, "Send");
  EXPECT_EQ(box.text.rfind("Unable to open com port (Error: ", 0), 0u) << box.text;
  EXPECT_EQ(box.text.back(), ')') << box.text;
  EXPECT_FALSE(window.ComPort().Connected());
  EXPECT_EQ(window.ComPort().Port(), "/nonexistent/veska-tty");
  EXPECT_FALSE(window.ConnectionLamp().Lit());
  EXPECT_EQ(view.closes, 0);

  view.onSetupDialog = nullptr;  // Cancel
  window.OnConfigPressed();
  EXPECT_EQ(view.setupDialogs, 2);
  EXPECT_EQ(view.boxes.size(), 1u);
}

// The status line counts the lines while they are sent, in navy, and shows the detection's text
// again before "Done."; the taskbar follows.
TEST_F(TransferCommand, TheStatusLineCountsTheLinesAndComesBackBeforeDone) {
  std::vector<std::string> statusAtWrites;
  LampWatcher watcher(window);
  watcher.onMoment = [&](const Moment& m) {
    if (m.what == Moment::Transmission && m.on) {
      statusAtWrites.push_back(view.status);
      EXPECT_EQ(view.statusColour, kStatusNavy);
    }
  };
  std::string statusAtDone;
  std::vector<RecordingView::Task> taskAtDone;
  view.onBox = [&](const ShownBox&) {
    statusAtDone = view.status;
    taskAtDone = view.taskProgress;
  };
  window.OnTransferPressed();
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].text, "Done.");
  // Three lines, then 0x1A while the last line's count still shows.
  EXPECT_EQ(statusAtWrites,
            (std::vector<std::string>{"Sending line 1 of 3", "Sending line 2 of 3",
                                      "Sending line 3 of 3", "Sending line 3 of 3"}));
  EXPECT_EQ(statusAtDone, "VESKA.BAS found.");
  EXPECT_EQ(view.status, "VESKA.BAS found.");
  EXPECT_EQ(view.statusColour, kStatusNavy);
  using T = RecordingView::Task;
  EXPECT_EQ(taskAtDone, (std::vector<T>{{TaskProgress::Normal, 1, 3},
                                        {TaskProgress::Normal, 2, 3},
                                        {TaskProgress::Normal, 3, 3},
                                        {TaskProgress::None, 0, 0}}));
  EXPECT_EQ(view.taskProgress, taskAtDone);
}

TEST_F(TransferCommand, AfterAFailureTheStatusLineComesBackBeforeTheErrorBox) {
  dir.WriteFile("VESKA.BAS", "10 REM\r\n20 REM\r\n");
  window.ComPort().Timeouts().SetWriteTotalMultiplier(0);
  window.ComPort().Timeouts().SetWriteTotalConstant(200);
  LampWatcher watcher(window);
  watcher.onMoment = [&](const Moment& m) {
    // The device holds XOFF from the second line on.
    if (m.what == Moment::Transmission && m.on && view.status == "Sending line 1 of 2")
      device.SendFromDevice("\x13");
  };
  std::string statusAtBox;
  std::vector<RecordingView::Task> taskAtBox;
  view.onBox = [&](const ShownBox&) {
    statusAtBox = view.status;
    taskAtBox = view.taskProgress;
  };
  window.OnTransferPressed();
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].kind, ShownBox::Error);
  EXPECT_EQ(statusAtBox, "VESKA.BAS found.");
  ASSERT_FALSE(taskAtBox.empty());
  EXPECT_EQ(taskAtBox.back().state, TaskProgress::Error);
  EXPECT_EQ(view.taskProgress.back().state, TaskProgress::None);
  device.SendFromDevice("\x11");
}

// A Close and a Config pressed while a held write blocks this thread are taken once the write has
// failed, while the transfer still counts as running: Config does nothing, the close waits for
// the error box and is then honoured.
TEST_F(TransferCommand, ACloseDuringAHeldWriteThatFailsIsHonouredAfterTheErrorBox) {
  window.ComPort().Timeouts().SetWriteTotalMultiplier(0);
  window.ComPort().Timeouts().SetWriteTotalConstant(400);
  std::thread user;
  LampWatcher watcher(window);
  watcher.onMoment = [&](const Moment& m) {
    if (m.what == Moment::Connection && m.on) {
      device.SendFromDevice("\x13");
      std::this_thread::sleep_for(100ms);  // let the tty take the XOFF before the first write
    }
    if (m.what == Moment::Transmission && m.on && !user.joinable()) {
      // The user's clicks arrive while the write is held, after this lamp change has returned.
      user = std::thread([&] {
        std::this_thread::sleep_for(150ms);
        view.Input([&] { window.OnConfigPressed(); });
        view.Input([&] { window.OnClosePressed(); });
      });
    }
  };
  int closesAtBox = -1;
  view.onBox = [&](const ShownBox&) { closesAtBox = view.closes; };
  window.OnTransferPressed();
  if (user.joinable()) user.join();
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].kind, ShownBox::Error);
  EXPECT_EQ(view.boxes[0].text.rfind("The write of line 1 of 3 timed out", 0), 0u)
      << view.boxes[0].text;
  EXPECT_EQ(view.setupDialogs, 0);
  EXPECT_EQ(closesAtBox, 0);
  EXPECT_TRUE(window.CloseRequested());
  EXPECT_EQ(view.closes, 1);
  device.SendFromDevice("\x11");
}

// Asked to end (a signal) while line 2 is being written: that write goes out whole, nothing
// follows it (no line 3, no 0x1A, no "Done."), the port closes and the window with it.
TEST_F(TransferCommand, AnEndRequestStopsTheTransferAtTheNextLineBoundaryAndClosesTheWindow) {
  LampWatcher watcher(window);
  int writes = 0;
  // Given during line 1's write, taken at the next lamp change: the start of line 2's write.
  watcher.onMoment = [&](const Moment& m) {
    if (m.what == Moment::Transmission && m.on && ++writes == 1)
      view.Input([&] { window.OnEndRequested(); });
  };
  window.OnTransferPressed();

  EXPECT_TRUE(view.boxes.empty());
  EXPECT_TRUE(view.errorLines.empty());
  EXPECT_EQ(writes, 2);
  EXPECT_EQ(view.closes, 1);
  EXPECT_FALSE(window.ComPort().Connected());
  EXPECT_FALSE(watcher.moments.back().on) << "the port's closing is the last thing the lamps hear";
  device.WaitForBytes(kWire.size(), 500ms);
  EXPECT_EQ(device.Received(), "10 PRINT 1\r\n20 PRINT 2\r\n");
  // Input still queued after the request starts nothing.
  window.OnTransferPressed();
  window.OnConfigPressed();
  EXPECT_EQ(view.setupDialogs, 0);
  EXPECT_EQ(device.WaitForBytes(kWire.size(), 300ms), "10 PRINT 1\r\n20 PRINT 2\r\n");
}

// An end request on an idle window closes it at once; a failing write meanwhile is no box.
TEST_F(TransferCommand, AnEndRequestWhenIdleClosesAtOnce) {
  window.OnEndRequested();
  EXPECT_EQ(view.closes, 1);
  EXPECT_TRUE(window.EndRequested());
}

// The end is asked for while a held write blocks this thread; the write then fails at its
// time-out. Nobody would dismiss an error box now: the error goes to the error line and the
// window closes.
TEST_F(TransferCommand, AnEndRequestDuringAHeldWriteThatFailsWritesTheErrorInsteadOfABox) {
  window.ComPort().Timeouts().SetWriteTotalMultiplier(0);
  window.ComPort().Timeouts().SetWriteTotalConstant(400);
  std::thread signal;
  LampWatcher watcher(window);
  watcher.onMoment = [&](const Moment& m) {
    if (m.what == Moment::Connection && m.on) {
      device.SendFromDevice("\x13");
      std::this_thread::sleep_for(100ms);
    }
    if (m.what == Moment::Transmission && m.on && !signal.joinable())
      signal = std::thread([&] {
        std::this_thread::sleep_for(150ms);
        view.Input([&] { window.OnEndRequested(); });
      });
  };
  window.OnTransferPressed();
  if (signal.joinable()) signal.join();
  EXPECT_TRUE(view.boxes.empty());
  ASSERT_EQ(view.errorLines.size(), 1u);
  EXPECT_EQ(view.errorLines[0].rfind("Send: The write of line 1 of 3 timed out", 0), 0u)
      << view.errorLines[0];
  EXPECT_EQ(view.closes, 1);
  device.SendFromDevice("\x11");
}

TEST(Teardown, AWindowGoneWithThePortOpenClosesItWithoutTellingTheLamps) {
  WorkingDirectory dir;
  PtyPair device;
  RecordingView view;
  auto window = std::make_unique<MainWindow>(view, "Send", PlatformDeviceLayer(),
                                             [] { return std::vector<std::string>{}; });
  window->ComPort().SetPort(device.SlavePath());
  window->OnShow();
  window->ComPort().Open();  // as a failed transfer leaves it
  ASSERT_TRUE(window->ConnectionLamp().Lit());
  struct Listener : ComIndicator {
    int heard = 0;
    void ConnectionChanged(bool) override { ++heard; }
    void TransmissionChanged(bool) override { ++heard; }
  } listener;
  window->ComPort().BindIndicator(listener);
  const std::size_t repaintsBefore = view.lampRepaints.size();
  window.reset();
  EXPECT_EQ(listener.heard, 0);
  EXPECT_EQ(view.lampRepaints.size(), repaintsBefore);
  // The device was let go: it can be opened again at once.
  TComPort again;
  again.SetPort(device.SlavePath());
  EXPECT_NO_THROW(again.Open());
  again.Close();
}

}  // namespace
