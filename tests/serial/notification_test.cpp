// Notifications and their order across Open, WriteStr, the handled empty output queue and
// Close; the hand-over of line events from the watcher to the user-interface thread.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "port_test_support.h"
#include "pty_pair.h"
#include "serial/com_port.h"

using namespace std::chrono_literals;

namespace {

using Log = std::vector<std::string>;

class NotificationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pty.StartRecording();
    port.SetPort(pty.SlavePath());
  }
  // Waits, without handling anything, until the watcher has woken the UI thread n times.
  bool WaitForWakes(int n) {
    const auto end = std::chrono::steady_clock::now() + 2s;
    while (ui.Wakes() < n && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(1ms);
    return ui.Wakes() >= n;
  }
  PtyPair pty;
  TComPort port;
  UiLoop ui{port};
  Log log;
};

TEST_F(NotificationTest, OrderAcrossOpenWriteTxEmptyAndClose) {
  LoggedLamps a("a", log, &port), b("b", log, &port);
  a.Bind(&port);
  b.Bind(&port);
  port.Open();
  EXPECT_EQ(port.WriteStr(u"AB\r\n"), 4);
  EXPECT_TRUE(ui.PumpUntil([&] { return log.size() >= 6; }, 2s));
  port.Close();
  EXPECT_EQ(log, (Log{"a conn on", "b conn on", "a tx on", "b tx on", "a tx off", "b tx off",
                      "a conn off", "b conn off"}));
}

TEST_F(NotificationTest, OnceOnPerWriteAlsoWithoutOffInBetween) {
  // These indicators do not process events, so nothing is handled between the writes.
  LoggedLamps a("a", log);
  a.Bind(&port);
  port.Open();
  port.WriteStr(u"1");
  port.WriteStr(u"2");
  port.WriteStr(u"3");
  EXPECT_EQ(log, (Log{"a conn on", "a tx on", "a tx on", "a tx on"}));
  EXPECT_TRUE(ui.PumpUntil([&] { return log.size() >= 5; }, 2s));
  EXPECT_EQ(log.back(), "a tx off");
  port.Close();
}

TEST_F(NotificationTest, NestedProcessingInsideWriteHandlesTheEarlierLinesTxEmpty) {
  // As during a transfer: the lamp's reaction to the second write's "on" handles the empty
  // output queue that the first write left.
  LoggedLamps lamp("lamp", log, &port);
  lamp.Bind(&port);
  port.Open();
  port.WriteStr(u"first\r\n");
  // Until the watcher has handed the empty queue over (a fixed sleep may be too short on a busy
  // machine).
  ASSERT_TRUE(WaitForWakes(1));
  port.WriteStr(u"second\r\n");
  EXPECT_EQ(log, (Log{"lamp conn on", "lamp tx on", "lamp tx on", "lamp tx off"}));
  port.Close();
}

TEST_F(NotificationTest, CloseHandlesWhatTheWatcherHandedOverBeforeTheStop) {
  LoggedLamps a("a", log);
  a.Bind(&port);
  port.Open();
  port.WriteStr(u"x");
  // Wait until the watcher has handed the empty output queue over and blocks for it, then
  // close without handling it first.
  ASSERT_TRUE(WaitForWakes(1));
  port.Close();
  EXPECT_EQ(log, (Log{"a conn on", "a tx on", "a tx off", "a conn off"}));
  EXPECT_FALSE(port.Connected());
}

// Close right after the last write, before the watcher has had a chance to look: the empty
// output queue was reported before the stop, so Close handles it and the transmission lamp goes
// out. Repeated, as it used to be lost nearly every time.
TEST_F(NotificationTest, WriteImmediatelyFollowedByCloseStillTurnsTransmissionOff) {
  LoggedLamps a("a", log);  // handles nothing itself: only Close does
  a.Bind(&port);
  for (int run = 0; run < 30; ++run) {
    log.clear();
    port.Open();
    ASSERT_EQ(port.WriteStr(u"\x1A"), 1);
    port.Close();
    ASSERT_EQ(log, (Log{"a conn on", "a tx on", "a tx off", "a conn off"})) << "run " << run;
  }
}

// A stopped device returns what it registered before the stop; of that only the empty output
// queue is still handled (a line error there would otherwise clear the error flags of a port
// that is closing).
TEST_F(NotificationTest, AtTheStopOnlyTheEmptyOutputQueueIsHandled) {
  FaultyDeviceLayer layer;
  TComPort faulty{layer};
  UiLoop faultyUi{faulty};
  LoggedLamps a("a", log);  // handles nothing itself: only Close does
  a.Bind(&faulty);
  faulty.SetPort(pty.SlavePath());
  layer.InjectAtStop(TComEvents{evError, evRxChar, evBreak});
  faulty.Open();
  ASSERT_EQ(faulty.WriteStr(u"\x1A"), 1);
  faulty.Close();
  EXPECT_EQ(log, (Log{"a conn on", "a tx on", "a tx off", "a conn off"}));
  EXPECT_EQ(layer.Count(DeviceOp::ClearErrors), 0);
}

TEST_F(NotificationTest, CloseEnteredFromAReactionDuringCloseClosesOnce) {
  LoggedLamps a("a", log);
  // Like a lamp whose nested event processing runs a command that closes the port.
  a.onTransmission = [&](bool on) {
    if (!on) port.Close();
  };
  a.Bind(&port);
  port.Open();
  port.WriteStr(u"x");
  ASSERT_TRUE(WaitForWakes(1));
  // The outer Close handles the handed-over empty queue, whose reaction closes the port first.
  EXPECT_NO_THROW(port.Close());
  EXPECT_EQ(log, (Log{"a conn on", "a tx on", "a tx off", "a conn off"}));
  EXPECT_FALSE(port.Connected());
}

TEST_F(NotificationTest, CloseSendsNoTransmissionOffOfItsOwn) {
  LoggedLamps a("a", log);
  a.Bind(&port);
  port.SetEvents(TComEvents{evRxChar});  // the empty output queue is not watched
  port.Open();
  port.WriteStr(u"x");
  ui.PumpFor(200ms);
  port.Close();
  EXPECT_EQ(log, (Log{"a conn on", "a tx on", "a conn off"}));
}

TEST_F(NotificationTest, ReceivedBytesAreHandedOverButChangeNothing) {
  LoggedLamps a("a", log);
  a.Bind(&port);
  port.Open();
  pty.SendFromDevice("from the device");
  EXPECT_TRUE(ui.PumpUntil([&] { return ui.Wakes() > 0; }, 2s));
  ui.PumpFor(50ms);
  EXPECT_EQ(log, (Log{"a conn on"}));
  port.Close();
}

TEST_F(NotificationTest, EventsTakeEffectAtTheNextOpen) {
  LoggedLamps a("a", log);
  a.Bind(&port);
  port.Open();
  port.SetEvents(TComEvents{evRxChar});  // stored only
  port.WriteStr(u"x");
  EXPECT_TRUE(ui.PumpUntil([&] { return log.size() >= 3; }, 2s));
  EXPECT_EQ(log.back(), "a tx off");
  port.Close();
  log.clear();
  port.Open();
  port.WriteStr(u"y");
  ui.PumpFor(200ms);
  EXPECT_EQ(log, (Log{"a conn on", "a tx on"}));
  port.Close();
}

TEST_F(NotificationTest, UnboundIndicatorHearsNothingMore) {
  LoggedLamps a("a", log), b("b", log);
  a.Bind(&port);
  b.Bind(&port);
  port.Open();
  a.Bind(nullptr);
  port.Close();
  EXPECT_EQ(log, (Log{"a conn on", "b conn on", "b conn off"}));
}

TEST_F(NotificationTest, BindingDoesNotTellTheCurrentState) {
  port.Open();
  LoggedLamps late("late", log);
  late.Bind(&port);
  EXPECT_TRUE(log.empty());
  port.Close();
  EXPECT_EQ(log, (Log{"late conn off"}));
}

TEST_F(NotificationTest, WatcherDoesNotRunAheadOfTheUserInterfaceThread) {
  // Several writes' empty-queue reports while the UI thread is away: the watcher blocks after
  // handing over one set and hands over nothing more until that one is handled.
  LoggedLamps a("a", log);
  a.Bind(&port);
  port.Open();
  for (int i = 0; i < 5; ++i) {
    port.WriteStr(u"z");
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(WaitForWakes(1));
  std::this_thread::sleep_for(50ms);  // room for a second hand-over, were the watcher to run ahead
  EXPECT_EQ(ui.Wakes(), 1);
  EXPECT_TRUE(ui.PumpUntil([&] { return log.back() == "a tx off"; }, 2s));
  port.Close();
}

// Line errors: a pseudo-terminal has none, so one is added to a reported set of received bytes.
class LineErrorTest : public NotificationTest {
 protected:
  PtyPair second;
  FaultyDeviceLayer layer;
  TComPort errPort{layer};
  UiLoop errUi{errPort};
  LoggedLamps lamp{"lamp", log};
  void SetUp() override {
    NotificationTest::SetUp();
    errPort.SetPort(second.SlavePath());
    lamp.Bind(&errPort);
    errPort.Open();
  }
  // Received bytes with a line error, handed over and handled.
  void ReceiveWithLineError() {
    layer.InjectEvents(TComEvents{evError});
    const int wakes = errUi.Wakes();
    second.SendFromDevice("?");
    ASSERT_TRUE(errUi.PumpUntil([&] { return errUi.Wakes() > wakes; }, 2s));
    errUi.PumpFor(50ms);
  }
};

TEST_F(LineErrorTest, LineErrorClearsTheErrorFlagsAndReportsNothing) {
  ReceiveWithLineError();
  EXPECT_EQ(layer.Count(DeviceOp::ClearErrors), 1);
  EXPECT_EQ(log, (Log{"lamp conn on"}));
  // The watcher goes on.
  errPort.WriteStr(u"x");
  EXPECT_TRUE(errUi.PumpUntil([&] { return log.back() == "lamp tx off"; }, 2s));
}

TEST_F(LineErrorTest, FailedStatusQueryEndsTheWatcherSilentlyUntilReopened) {
  layer.SetFault(DeviceOp::ClearErrors, EIO);
  ReceiveWithLineError();
  EXPECT_EQ(layer.Count(DeviceOp::ClearErrors), 1);
  // No line event is handled any more: the write's empty queue goes unreported.
  errPort.WriteStr(u"x");
  errUi.PumpFor(300ms);
  EXPECT_EQ(log, (Log{"lamp conn on", "lamp tx on"}));
  EXPECT_TRUE(errPort.Connected());
  errPort.Close();
  layer.ClearFault(DeviceOp::ClearErrors);
  errPort.Open();
  errPort.WriteStr(u"y");
  EXPECT_TRUE(errUi.PumpUntil([&] { return log.back() == "lamp tx off"; }, 2s));
}

}  // namespace
