// Opening and closing the port object, every failure row of Open and Close, and what survives.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "device_name.h"
#include "exclusive_holder.h"
#include "serial/forwarding_device.h"
#include "port_test_support.h"
#include "pty_pair.h"
#include "serial/com_port.h"
#include "termios_probe.h"

using namespace std::chrono_literals;

namespace {

using Log = std::vector<std::string>;

// The port whose device a second port tries to open tells whether the first one still holds it.
bool PortFree(const std::string& path) {
  TComPort probe;
  probe.SetPort(path);
  try {
    probe.Open();
  } catch (const EComPort&) {
    return false;
  }
  return true;
}

class OpenCloseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pty.StartRecording();
    port.SetPort(pty.SlavePath());
    lamp.Bind(&port);
  }
  PtyPair pty;
  FaultyDeviceLayer layer;
  TComPort port{layer};
  UiLoop ui{port};
  Log log;
  LoggedLamps lamp{"lamp", log, &port};
};

TEST_F(OpenCloseTest, OpenAndCloseNotifyAndToggleConnected) {
  EXPECT_FALSE(port.Connected());
  port.Open();
  EXPECT_TRUE(port.Connected());
  EXPECT_FALSE(PortFree(pty.SlavePath()));
  port.Close();
  EXPECT_FALSE(port.Connected());
  EXPECT_TRUE(PortFree(pty.SlavePath()));
  EXPECT_EQ(log, (Log{"lamp conn on", "lamp conn off"}));
}

TEST_F(OpenCloseTest, OpenOnOpenPortAndCloseOnClosedPortDoNothing) {
  port.Close();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(layer.Count(DeviceOp::Purge), 0);
  port.Open();
  layer.ResetCounts();
  log.clear();
  port.Open();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(layer.Count(DeviceOp::Open), 0);
  EXPECT_EQ(layer.Count(DeviceOp::SetLineState), 0);
  EXPECT_TRUE(port.Connected());
}

TEST_F(OpenCloseTest, OpenConfiguresInOrderThenQueriesModemStatus) {
  port.Open();
  EXPECT_EQ(layer.Count(DeviceOp::Open), 1);
  EXPECT_EQ(layer.Count(DeviceOp::SetQueueSizes), 1);
  EXPECT_EQ(layer.Count(DeviceOp::SetLineState), 1);
  EXPECT_EQ(layer.Count(DeviceOp::SetTimeouts), 1);
  EXPECT_EQ(layer.Count(DeviceOp::SetEventMask), 1);
  EXPECT_EQ(layer.Count(DeviceOp::GetModemStatus), 1);
  EXPECT_EQ(layer.LastLineState(), BuildLineState(port.Settings()));
  EXPECT_EQ(layer.LastLineState(), BuildLineState(ComSettings{}));  // start settings throughout
  EXPECT_EQ(layer.LastTimeouts(), (CommTimeouts{0xFFFFFFFFu, 0, 0, 100, 1000}));
}

TEST_F(OpenCloseTest, MissingDeviceRaisesError1WithErrno) {
  port.SetPort("/dev/veska-no-such-port");
  try {
    port.Open();
    FAIL() << "no error raised";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Code(), 1);
    EXPECT_EQ(e.WinCode(), ENOENT);
    EXPECT_EQ(std::string(e.what()),
              "Unable to open com port (Error: " + std::to_string(ENOENT) + ")");
  }
  EXPECT_FALSE(port.Connected());
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(port.Port(), "/dev/veska-no-such-port");
}

TEST_F(OpenCloseTest, PortInUseRaisesError1) {
  TComPort other;
  other.SetPort(pty.SlavePath());
  other.Open();
  try {
    port.Open();
    FAIL() << "no error raised";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Code(), 1);
    EXPECT_EQ(e.WinCode(), EWOULDBLOCK);
  }
  EXPECT_FALSE(port.Connected());
  EXPECT_TRUE(log.empty());
  // The owner is untouched and still writes.
  EXPECT_EQ(other.WriteStr(u"mine"), 4);
  EXPECT_EQ(pty.WaitForBytes(4, 2s), "mine");
  other.Close();
  port.Open();
  EXPECT_TRUE(port.Connected());
}

// Another program holds the tty in exclusive mode without locking it. Root is not kept out by
// that mode, so the port checks for it: the port is in use, and the holder keeps its mode.
TEST_F(OpenCloseTest, ExclusiveHolderKeepsThePortAndItsMode) {
  const int holder = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(ioctl(holder, TIOCEXCL), 0);
  try {
    port.Open();
    ADD_FAILURE() << "no error raised";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Code(), 1);
    // Root passes the mode and finds it set, anyone else is refused by the kernel itself: the
    // same code for both.
    EXPECT_EQ(e.WinCode(), EBUSY);
  }
  EXPECT_FALSE(port.Connected());
  EXPECT_TRUE(log.empty());
  const ProbedExclusive mode = ProbeExclusive(holder);
  EXPECT_TRUE(mode.ok);
  EXPECT_TRUE(mode.exclusive);
  // Nothing was written into the holder's line.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(pty.Received(), "");
  ASSERT_EQ(ioctl(holder, TIOCNXCL), 0);
  ::close(holder);
  port.Open();
  EXPECT_TRUE(port.Connected());
}

// A program killed mid-transfer left the tty in exclusive mode, and the far end (here the pair's
// keeper of the slave, as socat keeps it) still has the tty open: the mode may be a live
// holder's, so it stays, and the message says what happened and what clears it.
TEST_F(OpenCloseTest, ExclusiveModeLeftBehindIsExplainedAndKept) {
  ASSERT_TRUE(LeaveExclusiveByAKilledProgram(pty.SlavePath().c_str()));
  try {
    port.Open();
    ADD_FAILURE() << "no error raised";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Code(), 1);
    EXPECT_EQ(e.WinCode(), EBUSY);
    EXPECT_EQ(
        std::string(e.what()),
        "Unable to open com port (Error: " + std::to_string(EBUSY) +
            "): the port is in exclusive mode, set by a program that has it open or left by one that "
            "ended without clearing it; close the programs that have the port open (for a "
            "pseudo-terminal, the one that made it) and try again");
  }
  EXPECT_FALSE(port.Connected());
  const ProbedExclusive mode = ProbeExclusive(pty.SlaveFd());
  EXPECT_TRUE(mode.ok);
  EXPECT_TRUE(mode.exclusive) << "the mode is not the port's to clear while others have the tty";
}

TEST_F(OpenCloseTest, LineSettingsTheDeviceRefusesRaiseError7AndLeaveItClosed) {
  port.SetDataBits(dbSeven);
  try {
    port.Open();
    FAIL() << "no error raised";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Code(), 7);
    EXPECT_GT(e.WinCode(), 0);
    EXPECT_EQ(std::string(e.what()),
              "SetCommState function failed (Error: " + std::to_string(e.WinCode()) + ")");
  }
  EXPECT_FALSE(port.Connected());
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(layer.Count(DeviceOp::SetTimeouts), 0);   // the step after it did not run
  EXPECT_EQ(layer.Count(DeviceOp::SetEventMask), 0);  // no watcher started
  EXPECT_TRUE(PortFree(pty.SlavePath()));             // the device was closed again
  port.SetDataBits(dbEight);
  port.Open();
  EXPECT_TRUE(port.Connected());
}

// Faults a pseudo-terminal cannot produce, injected between the port and the real device.
struct ConfigFault {
  DeviceOp op;
  int code;
  int errno_;
};
// Names the case in test listings (ctest takes them from there).
void PrintTo(const ConfigFault& c, std::ostream* os) { *os << c.code; }

class ConfigFaultTest : public OpenCloseTest, public ::testing::WithParamInterface<ConfigFault> {};

TEST_P(ConfigFaultTest, OpenFailsClosedAndSilent) {
  layer.SetFault(GetParam().op, GetParam().errno_);
  try {
    port.Open();
    FAIL() << "no error raised";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Code(), GetParam().code);
    EXPECT_EQ(e.WinCode(), GetParam().errno_);
  }
  EXPECT_FALSE(port.Connected());
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(layer.Count(DeviceOp::SetEventMask), 0);
  EXPECT_TRUE(PortFree(pty.SlavePath()));
}

INSTANTIATE_TEST_SUITE_P(Faults, ConfigFaultTest,
                         ::testing::Values(ConfigFault{DeviceOp::SetQueueSizes, 9, EINVAL},
                                           ConfigFault{DeviceOp::SetLineState, 7, EIO},
                                           ConfigFault{DeviceOp::SetTimeouts, 8, EPERM}),
                         [](const auto& info) {
                           return "Error" + std::to_string(info.param.code);
                         });

TEST_F(OpenCloseTest, ModemStatusFailureLeavesThePortOpenWithItsWatcher) {
  layer.SetFault(DeviceOp::GetModemStatus, EIO);
  try {
    port.Open();
    FAIL() << "no error raised";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Code(), 11);
    EXPECT_EQ(e.WinCode(), EIO);
    EXPECT_EQ(std::string(e.what()),
              "GetCommModemStatus function failed (Error: " + std::to_string(EIO) + ")");
  }
  EXPECT_TRUE(port.Connected());
  EXPECT_EQ(log, (Log{"lamp conn on"}));
  // The watcher runs: the write's empty output queue is handled.
  log.clear();
  EXPECT_EQ(port.WriteStr(u"x"), 1);
  EXPECT_TRUE(ui.PumpUntil([&] { return log.size() >= 2; }, 2s));
  EXPECT_EQ(log, (Log{"lamp tx on", "lamp tx off"}));
}

TEST_F(OpenCloseTest, PurgeFailureKeepsThePortOpenWithItsWatcher) {
  port.Open();
  layer.SetFault(DeviceOp::Purge, EIO);
  log.clear();
  try {
    port.Close();
    FAIL() << "no error raised";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Code(), 5);
    EXPECT_EQ(e.WinCode(), EIO);
    EXPECT_EQ(std::string(e.what()),
              "PurgeComm function failed (Error: " + std::to_string(EIO) + ")");
  }
  EXPECT_TRUE(port.Connected());
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(port.WriteStr(u"still"), 5);
  EXPECT_TRUE(ui.PumpUntil([&] { return log.size() >= 2; }, 2s));
  EXPECT_EQ(log, (Log{"lamp tx on", "lamp tx off"}));
  layer.ClearFault(DeviceOp::Purge);
  port.Close();
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(log.back(), "lamp conn off");
}

// Still bound when its port goes, unlike a lamp, which unbinds itself as it goes.
class StillBound : public ComIndicator {
 public:
  explicit StillBound(Log& log) : log_(log) {}
  void ConnectionChanged(bool on) override { log_.push_back(on ? "own conn on" : "own conn off"); }
  void TransmissionChanged(bool on) override { log_.push_back(on ? "own tx on" : "own tx off"); }

 private:
  Log& log_;
};

TEST_F(OpenCloseTest, DestructionClosesAnOpenPortWithoutNotifying) {
  Log ownLog;
  {
    StillBound own(ownLog);
    TComPort local;
    local.BindIndicator(own);
    local.SetPort(pty.SlavePath());
    local.Open();
    EXPECT_FALSE(PortFree(pty.SlavePath()));
    local.WriteStr(u"bye");
  }
  EXPECT_TRUE(PortFree(pty.SlavePath()));
  // Indicators may already be gone when their port is destroyed: none is told.
  EXPECT_EQ(ownLog, (Log{"own conn on", "own tx on"}));
  // The bytes written before the end are not taken back by the closing purge.
  EXPECT_EQ(pty.WaitForBytes(3, 2s), "bye");
}

TEST_F(OpenCloseTest, DeviceHangingUpWhileIdleStillCloses) {
  port.Open();
  pty.HangUp();
  std::this_thread::sleep_for(100ms);  // the watcher sees the hang-up and ends
  port.Close();
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(log, (Log{"lamp conn on", "lamp conn off"}));
}

// The watcher sees the device hang up while the port is idle: the port closes itself when the
// user-interface thread next handles events, and the name opens the new device behind it.
TEST_F(OpenCloseTest, HangUpWhileIdleClosesThePortAndTheNameOpensTheNextDevice) {
  DeviceName name;
  name.PointTo(pty.SlavePath());
  port.SetPort(name.Path());
  port.Open();
  pty.HangUp();
  EXPECT_TRUE(ui.PumpUntil([&] { return !port.Connected(); }, 2s));
  EXPECT_EQ(log, (Log{"lamp conn on", "lamp conn off"}));

  PtyPair next;
  next.StartRecording();
  name.PointTo(next.SlavePath());
  port.Open();
  EXPECT_EQ(port.WriteStr(u"back"), 4);
  EXPECT_EQ(next.WaitForBytes(4, 2s), "back");
  port.Close();
  EXPECT_EQ(log.back(), "lamp conn off");
}

// The real device, except that the far end hangs up just before the modem status is asked for
// at the end of Open: the query fails as on a device unplugged at that moment.
class HangUpBeforeModemStatusLayer : public ComDeviceLayer {
 public:
  explicit HangUpBeforeModemStatusLayer(PtyPair& pty) : pty_(pty) {}
  std::unique_ptr<ComDevice> Open(const std::string& port, int& systemCode) override {
    std::unique_ptr<ComDevice> real = PlatformDeviceLayer().Open(port, systemCode);
    if (!real) return nullptr;
    return std::make_unique<Device>(std::move(real), pty_);
  }

 private:
  class Device : public ForwardingDevice {
   public:
    Device(std::unique_ptr<ComDevice> real, PtyPair& pty)
        : ForwardingDevice(std::move(real)), pty_(pty) {}
    DeviceStatus GetModemStatus(ModemLines& lines) override {
      pty_.HangUp();
      return Real().GetModemStatus(lines);
    }

   private:
    PtyPair& pty_;
  };
  PtyPair& pty_;
};

TEST(DeviceGoneAtOpen, ModemStatusOfAGoneDeviceRaisesError11AndClosesThePort) {
  PtyPair pty;
  HangUpBeforeModemStatusLayer layer(pty);
  TComPort port(layer);
  Log log;
  LoggedLamps lamp("lamp", log, &port);
  lamp.Bind(&port);
  port.SetPort(pty.SlavePath());
  try {
    port.Open();
    ADD_FAILURE() << "no error raised";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Code(), 11);
    EXPECT_EQ(e.WinCode(), EIO);
  }
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(log, (Log{"lamp conn on", "lamp conn off"}));
}

// A status query while handling a line error finds the device gone (as a removed device answers
// on Windows): no error to raise there, but the port closes.
TEST_F(OpenCloseTest, LineErrorStatusQueryOnAGoneDeviceClosesThePort) {
  port.Open();
  layer.SetFault(DeviceOp::ClearErrors, EIO, true);
  layer.InjectEvents(TComEvents{evError});
  pty.SendFromDevice("?");
  EXPECT_TRUE(ui.PumpUntil([&] { return !port.Connected(); }, 2s));
  EXPECT_EQ(layer.Count(DeviceOp::ClearErrors), 1);
  EXPECT_EQ(log, (Log{"lamp conn on", "lamp conn off"}));
  layer.ClearFault(DeviceOp::ClearErrors);
  port.Open();
  EXPECT_TRUE(port.Connected());
}

TEST_F(OpenCloseTest, ReopenAfterCloseWorksManyTimes) {
  for (int i = 0; i < 20; ++i) {
    port.Open();
    ASSERT_EQ(port.WriteStr(u"."), 1);
    port.Close();
  }
  EXPECT_EQ(pty.WaitForBytes(20, 2s), std::string(20, '.'));
}

// The far end has not read a byte yet when the port closes: what WriteStr reported as sent
// must still arrive, although Close discards the queues.
TEST(ClosingPurge, BytesAlreadySentSurviveIt) {
  PtyPair pty;  // not recording: the bytes wait at the far end, unread
  TComPort port;
  port.SetPort(pty.SlavePath());
  port.Open();
  EXPECT_EQ(port.WriteStr(u"sent\r\n"), 6);
  port.Close();
  pty.StartRecording();
  EXPECT_EQ(pty.WaitForBytes(6, 2s), "sent\r\n");
}

}  // namespace
