// The network device through the port object, against real port servers started here on
// loopback in front of a pseudo-terminal (ser2net, pyserial's PortManager), and behind a
// fault-injecting proxy for what a server does not do on request.
#include <gtest/gtest.h>
#include <termios.h>

#include <atomic>
#include <memory>
#include <thread>

#include "pty_pair.h"
#include "remote_servers.h"
#include "serial/com_error.h"
#include "serial/com_port.h"
#include "serial/net/routing_device_layer.h"
#include "termios_probe.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::chrono::milliseconds Ms(Clock::duration d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d);
}

// Every byte value, 0xFF twice in a row among them: what the wire must carry unchanged.
std::string AllByteValues() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  bytes += "\xff\xff\r\n";
  return bytes;
}

enum class ServerKind { Ser2netTelnet, Ser2netRaw, Pyserial };

std::string KindName(ServerKind kind) {
  switch (kind) {
    case ServerKind::Ser2netTelnet:
      return "Ser2netRfc2217";
    case ServerKind::Ser2netRaw:
      return "Ser2netRawTcp";
    case ServerKind::Pyserial:
      return "PyserialRfc2217";
  }
  return "Unknown";
}

// The parameter as the test lists show it.
void PrintTo(ServerKind kind, std::ostream* out) { *out << KindName(kind); }

// A server of the kind asked, in front of the test's pseudo-terminal.
class AnyServer {
 public:
  AnyServer(ServerKind kind, const std::string& device) {
    if (kind == ServerKind::Pyserial)
      pyserial_ = std::make_unique<PyserialServer>(device);
    else
      ser2net_ = std::make_unique<Ser2netServer>(device,
                                                 Ser2netOptions{kind == ServerKind::Ser2netTelnet});
  }
  std::string Url() const { return pyserial_ ? pyserial_->Url() : ser2net_->Url(); }
  std::uint16_t Port() const { return pyserial_ ? pyserial_->Port() : ser2net_->Port(); }

 private:
  std::unique_ptr<Ser2netServer> ser2net_;
  std::unique_ptr<PyserialServer> pyserial_;
};

class RemotePortTest : public testing::Test {
 protected:
  RemotePortTest() {
    pty.StartRecording();
    port.SetEvents(TComEvents{});
  }
  // The message of the EComPort that opening raises, "" when it opens.
  std::string OpenFailure() {
    try {
      port.Open();
    } catch (const EComPort& e) {
      return e.what();
    }
    return "";
  }
  PtyPair pty;
  std::atomic<bool> stop{false};
  RoutingDeviceLayer layer{[this] { return stop.load(); }, NetworkDeviceLimits{2000ms, 1000ms}};
  TComPort port{layer};
};

class EachServerTest : public RemotePortTest, public testing::WithParamInterface<ServerKind> {};

// The bytes reach the device exactly, 0xFF included (doubled on the Telnet connection, once
// at the device), through each server.
TEST_P(EachServerTest, DeviceGetsTheExactBytes) {
  AnyServer server(GetParam(), pty.SlavePath());
  port.SetPort(server.Url());
  port.SetBaudRate(br115200);
  port.FlowControl().SetFlowControl(fcNone);
  port.Open();
  const std::string bytes = AllByteValues();
  EXPECT_EQ(port.WriteBytes(bytes), static_cast<int>(bytes.size()));
  EXPECT_EQ(port.WriteBytes("10 PRINT 1\r\n"), 12);
  EXPECT_EQ(pty.WaitForBytes(bytes.size() + 12, 5s), bytes + "10 PRINT 1\r\n");
  port.Close();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(pty.Received(), bytes + "10 PRINT 1\r\n");
}

// The write returns when the line has left the remote UART: here (no line-state reports) after
// its wire time at the remote rate, 60 bytes at 1200 baud, 8N1 = 500 ms.
TEST_P(EachServerTest, WriteLastsTheLinesWireTime) {
  AnyServer server(GetParam(), pty.SlavePath());
  port.SetPort(server.Url());
  port.SetBaudRate(br1200);
  port.FlowControl().SetFlowControl(fcNone);
  port.Open();
  const std::string line(58, 'A');
  const auto start = Clock::now();
  EXPECT_EQ(port.WriteBytes(line + "\r\n"), 60);
  const auto took = Ms(Clock::now() - start);
  EXPECT_GE(took, 480ms);
  EXPECT_LT(took, 2500ms);
}

// What the device sends comes back through the server: 0xFF once, as sent (the server doubled
// it on the Telnet connection); a cancel ends a read that waits at once.
TEST_P(EachServerTest, ReadsWhatTheDeviceSends) {
  AnyServer server(GetParam(), pty.SlavePath());
  port.SetPort(server.Url());
  port.SetBaudRate(br115200);
  port.FlowControl().SetFlowControl(fcNone);
  port.Open();
  const std::string sent = "OK\xff\xff\x01\xfe\r\n";
  pty.SendFromDevice(sent);
  std::string got;
  const auto deadline = Clock::now() + 5s;
  while (got.size() < sent.size() && Clock::now() < deadline) {
    std::uint8_t buffer[64];
    const std::size_t n = port.ReadBytes(buffer, sizeof buffer, 500ms);
    got.append(reinterpret_cast<const char*>(buffer), n);
  }
  EXPECT_EQ(got, sent);

  std::jthread canceller([this] {
    std::this_thread::sleep_for(200ms);
    port.CancelRead();
  });
  const auto start = Clock::now();
  std::uint8_t buffer[8];
  EXPECT_EQ(port.ReadBytes(buffer, sizeof buffer, 10s), 0u);
  EXPECT_LT(Ms(Clock::now() - start), 3s);
}

INSTANTIATE_TEST_SUITE_P(Servers, EachServerTest,
                         testing::Values(ServerKind::Ser2netTelnet, ServerKind::Ser2netRaw,
                                         ServerKind::Pyserial),
                         [](const testing::TestParamInfo<ServerKind>& info) {
                           return KindName(info.param);
                         });

// The settings reach the remote tty: speed and stop bits as asked, through both servers. (A
// Linux pseudo-terminal keeps 8 bits without parity whatever it is asked.)
TEST_F(RemotePortTest, SettingsReachTheRemoteLine) {
  for (ServerKind kind : {ServerKind::Ser2netTelnet, ServerKind::Pyserial}) {
    AnyServer server(kind, pty.SlavePath());
    port.SetPort(server.Url());
    port.SetBaudRate(br19200);
    port.SetStopBits(sbTwoStopBits);
    port.Open();
    EXPECT_EQ(ProbeSpeed(pty.SlaveFd()).output, 19200u) << KindName(kind);
    termios t{};
    ASSERT_EQ(tcgetattr(pty.SlaveFd(), &t), 0);
    EXPECT_EQ(t.c_cflag & CSTOPB, static_cast<tcflag_t>(CSTOPB)) << KindName(kind);
    // A change while open goes to the server at once.
    port.SetBaudRate(br4800);
    EXPECT_EQ(ProbeSpeed(pty.SlaveFd()).output, 4800u) << KindName(kind);
    port.Close();
    port.SetBaudRate(br9600);
    port.SetStopBits(sbOneStopBit);
  }
}

// ser2net in front of a pseudo-terminal never answers a DTR or RTS change: the port opens all
// the same, without waiting out the answer time.
TEST_F(RemotePortTest, UnansweredControlLinesDoNotHoldTheOpen) {
  Ser2netServer server(pty.SlavePath());
  port.SetPort(server.Url());
  port.FlowControl().SetControlDTR(dtrEnable);
  port.FlowControl().SetControlRTS(rtsEnable);
  const auto start = Clock::now();
  EXPECT_EQ(OpenFailure(), "");
  EXPECT_LT(Ms(Clock::now() - start), 900ms) << "the 1 s answer time was waited out";
  EXPECT_TRUE(port.Connected());
}

// A setting the server refuses, or leaves unanswered, is an error naming it; the port stays
// closed. pyserial's server refuses even parity on a pseudo-terminal (the tty refuses it); the
// proxy changes or drops ser2net's answers.
TEST_F(RemotePortTest, RefusedOrUnansweredSettingIsNamed) {
  {
    PyserialServer server(pty.SlavePath());
    port.SetPort(server.Url());
    port.Parity().SetBits(prEven);
    EXPECT_EQ(
        OpenFailure(),
        "SetCommState function failed: the server did not accept parity even: it answered none");
    EXPECT_FALSE(port.Connected());
    port.Parity().SetBits(prNone);
  }
  const struct {
    const char* name;
    FaultProxy::Faults faults;
    std::string message;
  } cases[] = {
      {"data size answered 7",
       {.rewriteCommand = 2, .rewriteValue = 7},
       "SetCommState function failed: the server did not accept data size 8: it answered 7"},
      {"flow control answered none",
       {.rewriteCommand = 5, .rewriteValue = 1},
       "SetCommState function failed: the server did not accept flow control XON/XOFF: it answered none"},
      {"stop size unanswered",
       {.silenceCommand = 4},
       "SetCommState function failed: the server did not accept stop size 1: no answer within 1 s"},
  };
  Ser2netServer server(pty.SlavePath());
  for (const auto& c : cases) {
    FaultProxy proxy(server.Port(), c.faults);
    port.SetPort(proxy.Url());
    const auto start = Clock::now();
    EXPECT_EQ(OpenFailure(), c.message) << c.name;
    EXPECT_LT(Ms(Clock::now() - start), 3s) << c.name;
    EXPECT_FALSE(port.Connected()) << c.name;
  }
  EXPECT_EQ(pty.Received(), "") << "nothing is sent on a refused line";
}

// Where the server reports its line state, the write waits for "transmit shift register empty":
// here the proxy reports it 400 ms after each piece of data, far beyond the wire time.
TEST_F(RemotePortTest, WriteWaitsForTheServersTransmitterEmptyReport) {
  Ser2netServer server(pty.SlavePath());
  FaultProxy proxy(server.Port(), {.txEmptyAfter = 400ms});
  port.SetPort(proxy.Url());
  port.SetBaudRate(br115200);
  port.Open();
  for (int i = 0; i < 2; ++i) {
    const auto start = Clock::now();
    EXPECT_EQ(port.WriteBytes("10 PRINT 1\r\n"), 12);
    const auto took = Ms(Clock::now() - start);
    EXPECT_GE(took, 350ms) << "write " << i;
    EXPECT_LT(took, 2000ms) << "write " << i;
  }
}

// A server that stops reading closes its TCP window: the write is held like XOFF holds it and
// ends at its time-out with the true count, less than all; what the server never took is never
// sent later (the connection is dropped).
TEST_F(RemotePortTest, StalledServerHoldsTheWriteUntilItsTimeOut) {
  Ser2netServer server(pty.SlavePath());
  FaultProxy proxy(server.Port(), {.stallAt = "START"});
  port.SetPort(proxy.Url());
  port.SetBaudRate(br115200);
  port.Timeouts().SetWriteTotalMultiplier(0);
  port.Timeouts().SetWriteTotalConstant(1000);
  port.Open();
  const std::string block = "START" + std::string(512 * 1024, 'x');
  const auto start = Clock::now();
  const int sent = port.WriteBytes(block);
  const auto took = Ms(Clock::now() - start);
  EXPECT_LT(sent, static_cast<int>(block.size()));
  EXPECT_GE(took, 950ms);
  EXPECT_LT(took, 4000ms);
  EXPECT_TRUE(port.MayHoldCutLine());
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(pty.Received(), "START");
}

// The server closing the connection in the middle of a write: the device is gone, the write
// fails, and the port closes itself as for a vanished local device.
TEST_F(RemotePortTest, ServerClosingMidWriteIsAGoneDevice) {
  Ser2netServer server(pty.SlavePath());
  FaultProxy proxy(server.Port(), {.resetAt = "CUT"});
  port.SetPort(proxy.Url());
  port.SetBaudRate(br115200);
  port.Open();
  EXPECT_EQ(port.WriteBytes("10 PRINT 1\r\n"), 12);
  int code = 0;
  try {
    port.WriteBytes("20 PRINT CUT\r\n");
    for (int i = 0; i < 20; ++i) {
      port.WriteBytes("30 PRINT 3\r\n");
      std::this_thread::sleep_for(50ms);
    }
  } catch (const EComPort& e) {
    code = e.Code();
  }
  EXPECT_EQ(code, ceWrite);
  EXPECT_FALSE(port.Connected());
  EXPECT_TRUE(port.MayHoldCutLine());
  EXPECT_EQ(pty.WaitForBytes(21, 2s), "10 PRINT 1\r\n20 PRINT ");
}

// Failures to reach the server, each in words.
TEST_F(RemotePortTest, UnreachableServersAreNamed) {
  const struct {
    std::string name;
    std::string message;
  } cases[] = {
      {"rfc2217://127.0.0.1:" + std::to_string(FreeLoopbackPort()),
       "Unable to open com port: the server refused the connection (Error: 111)"},
      {"socket://[::1]:" + std::to_string(FreeLoopbackPort()),
       "Unable to open com port: the server refused the connection (Error: 111)"},
      {"rfc2217://127.0.0.1",
       "Unable to open com port: not a network port name: use rfc2217://HOST:PORT or "
       "socket://HOST:PORT"},
  };
  for (const auto& c : cases) {
    port.SetPort(c.name);
    EXPECT_EQ(OpenFailure(), c.message) << c.name;
  }
}

// A stop while the server is being waited for ends the wait at once, with the "aborted" code.
TEST_F(RemotePortTest, StopEndsTheWaitForTheServer) {
  Ser2netServer server(pty.SlavePath());
  FaultProxy proxy(server.Port(), {.silenceCommand = 1});
  RoutingDeviceLayer slowLayer{[this] { return stop.load(); },
                               NetworkDeviceLimits{2000ms, 20000ms}};
  TComPort slow(slowLayer);
  slow.SetEvents(TComEvents{});
  slow.SetPort(proxy.Url());
  std::jthread stopper([this] {
    std::this_thread::sleep_for(300ms);
    stop = true;
  });
  const auto start = Clock::now();
  int code = 0;
  try {
    slow.Open();
  } catch (const EComPort& e) {
    code = e.WinCode();
  }
  EXPECT_EQ(code, AbortedOperationCode());
  EXPECT_LT(Ms(Clock::now() - start), 2000ms);
  EXPECT_FALSE(slow.Connected());
}

}  // namespace
