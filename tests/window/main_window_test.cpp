// The main window's behaviour against a recording front end, with a pseudo-terminal as the
// device: the Transfer command end to end, the lamps following the port, the inert Config
// button, close requests during a transfer, failures in the error box, and the teardown.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pty_pair.h"
#include "recording_view.h"
#include "working_directory.h"

using namespace std::chrono_literals;

namespace {

const std::string kInstaller = "10 PRINT 1\r\n20 PRINT 2\n30 END";
const std::string kWire = "10 PRINT 1\r\n20 PRINT 2\r\n30 END\r\n\x1A";

// Bound after the window's lamps, so it hears each notification after they have reacted: it sees
// what the lamps show at that moment.
struct Moment {
  enum What { Connection, Transmission } what;
  bool on;
  bool connectionLamp;
  bool transmitLamp;
  bool configInert;
};

class LampWatcher : public ComIndicator {
 public:
  explicit LampWatcher(MainWindow& window) : window_(window) { window_.ComPort().BindIndicator(*this); }
  ~LampWatcher() override { Unbind(); }
  void Unbind() {
    if (bound_) window_.ComPort().UnbindIndicator(*this);
    bound_ = false;
  }

  void ConnectionChanged(bool on) override { Record(Moment::Connection, on); }
  void TransmissionChanged(bool on) override { Record(Moment::Transmission, on); }

  std::vector<Moment> moments;
  std::function<void(const Moment&)> onMoment;

 private:
  void Record(Moment::What what, bool on) {
    moments.push_back({what, on, window_.ConnectionLamp().Lit(), window_.TransmitLamp().Lit(), window_.ConfigInert()});
    if (onMoment) onMoment(moments.back());
  }

  MainWindow& window_;
  bool bound_ = true;
};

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
      txChanges.push_back({lamp.Lit(), window.ComPort().Connected(), window.ConnectionLamp().Lit()});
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

  // Connection lamp lit from the opening to the closing; transmit lamp lit at every write.
  ASSERT_GE(watcher.moments.size(), 2u);
  EXPECT_EQ(watcher.moments.front().what, Moment::Connection);
  EXPECT_TRUE(watcher.moments.front().on);
  EXPECT_TRUE(watcher.moments.front().connectionLamp);
  EXPECT_EQ(watcher.moments.back().what, Moment::Connection);
  EXPECT_FALSE(watcher.moments.back().on);
  EXPECT_FALSE(watcher.moments.back().connectionLamp);
  for (std::size_t i = 1; i + 1 < watcher.moments.size(); ++i) {
    const Moment& m = watcher.moments[i];
    ASSERT_EQ(m.what, Moment::Transmission) << i;
    EXPECT_TRUE(m.connectionLamp) << i;
    EXPECT_TRUE(m.configInert) << i;
  }
  int writes = 0;
  for (const TxChange& c : txChanges) {
    if (!c.lit) continue;
    ++writes;
    EXPECT_TRUE(c.connected);
    EXPECT_TRUE(c.connectionLamp);
  }
  EXPECT_EQ(writes, 4);  // three lines and the closing 0x1A
  EXPECT_FALSE(window.ConnectionLamp().Lit());
  EXPECT_FALSE(window.ConfigInert());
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

TEST_F(TransferCommand, ConfigAndTransferDoNothingWhileTheTransferRuns) {
  LampWatcher watcher(window);
  int presses = 0;
  watcher.onMoment = [&](const Moment& m) {
    if (m.what != Moment::Transmission || !m.on || presses++ > 0) return;
    // At the first write, as a user's clicks handled at a lamp change would be.
    EXPECT_TRUE(window.ConfigInert());
    view.Input([&] { window.OnConfigPressed(); });
    view.Input([&] { window.OnTransferPressed(); });
  };
  window.OnTransferPressed();
  EXPECT_EQ(presses, 4);
  EXPECT_EQ(view.setupDialogs, 0);
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].text, "Done.");
  EXPECT_EQ(device.WaitForBytes(kWire.size() + 1, 500ms), kWire);  // one transfer's bytes, no more
  // Afterwards Config works again: it opens the settings dialog.
  watcher.Unbind();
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
  EXPECT_FALSE(window.ConfigInert());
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
  bool inertDuringBox = true;
  view.onBox = [&](const ShownBox&) {
    litDuringBox = window.ConnectionLamp().Lit();
    inertDuringBox = window.ConfigInert();
  };
  window.OnTransferPressed();
  ASSERT_EQ(view.boxes.size(), 1u);
  const ShownBox& box = view.boxes[0];
  EXPECT_EQ(box.kind, ShownBox::Error);
  EXPECT_EQ(box.caption, "Send");
  EXPECT_EQ(box.text.rfind("Unable to open com port", 0), 0u) << box.text;
  EXPECT_FALSE(litDuringBox);    // the port stayed closed, so did its lamp
  EXPECT_FALSE(inertDuringBox);  // Config works again before the error is reported
  EXPECT_FALSE(window.ComPort().Connected());
  EXPECT_FALSE(window.TransferRunning());
  // Still usable: another press shows another box, and Close closes.
  window.OnTransferPressed();
  EXPECT_EQ(view.boxes.size(), 2u);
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
  EXPECT_FALSE(window.ConfigInert());
  EXPECT_EQ(view.closes, 0);

  view.onSetupDialog = nullptr;  // Cancel
  window.OnConfigPressed();
  EXPECT_EQ(view.setupDialogs, 2);
  EXPECT_EQ(view.boxes.size(), 1u);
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
