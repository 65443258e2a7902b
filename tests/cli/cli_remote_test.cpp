// The program with remote ports: rfc2217:// and socket:// names next to local ones, against real
// servers started here on loopback (ser2net, pyserial's RFC 2217 server), a fault-injecting
// proxy, and addresses inside a network namespace of the test's own for what loopback cannot
// show (a name nobody knows, an address that drops every packet).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <thread>

#include "../transfer/temp_dir.h"
#include "child_program.h"
#include "numbered_program.h"
#include "pty_pair.h"
#include "remote_servers.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Arrival of the first byte of each line, from the device's record.
std::vector<Clock::time_point> LineStarts(const std::vector<PtyPair::Chunk>& chunks) {
  std::vector<Clock::time_point> starts;
  bool atLineStart = true;
  for (const PtyPair::Chunk& chunk : chunks)
    for (char byte : chunk.bytes) {
      if (atLineStart) starts.push_back(chunk.at);
      atLineStart = byte == '\n';
    }
  return starts;
}

// The program inside a network namespace of its own: loopback, and a virtual cable whose far
// end nobody answers on, so every packet to 10.77.0.2 is swallowed (no answer, no refusal, the
// neighbour's address fixed so no lookup fails either); no route elsewhere.
std::unique_ptr<ChildProgram> InOwnNetwork(const std::vector<std::string>& args,
                                           const std::filesystem::path& dir) {
  std::vector<std::string> all{
      "-n", "/bin/sh", "-c",
      "ip link set lo up && ip link add veska0 type veth peer name veska1 && "
      "ip addr add 10.77.0.1/24 dev veska0 && ip link set veska0 up && ip link set veska1 up && "
      "ip neigh add 10.77.0.2 lladdr 02:00:00:00:77:02 dev veska0 nud permanent && "
      "exec \"$0\" \"$@\"",
      CliProgramPath()};
  all.insert(all.end(), args.begin(), args.end());
  return std::make_unique<ChildProgram>("/usr/bin/unshare", all, dir);
}

class RemoteProgramTest : public testing::Test {
 protected:
  RemoteProgramTest() { pty.StartRecording(); }
  static std::string Got(const PtyPair& device, std::size_t expected) {
    device.WaitForBytes(expected, 10s);
    std::this_thread::sleep_for(100ms);
    return device.Received();
  }
  TempWorkingDir dir;
  PtyPair pty;
};

// One run, four devices: behind ser2net (RFC 2217 and raw TCP), behind pyserial's server, and a
// local one. Each gets the exact bytes; the table names each.
TEST_F(RemoteProgramTest, SendsToRemoteAndLocalPortsInOneRun) {
  const Installer in = Lines(5, " \"\xC3\xA9\"");  // bytes above 0x7F on the wire
  dir.Write("VESKA.BAS", in.file);
  PtyPair behindTelnet, behindRaw, behindPyserial;
  for (PtyPair* p : {&behindTelnet, &behindRaw, &behindPyserial}) p->StartRecording();
  Ser2netServer telnet(behindTelnet.SlavePath());
  Ser2netServer raw(behindRaw.SlavePath(), Ser2netOptions{.rfc2217 = false});
  PyserialServer pyserial(behindPyserial.SlavePath());
  const std::vector<std::string> ports{telnet.Url(), raw.Url(), pyserial.Url(), pty.SlavePath()};
  const ProgramResult r = RunProgram({"-p", ports[0], "-p", ports[1], "-p", ports[2], "-p",
                                      ports[3], "-b", "1200", "--line-delay", "20"},
                                     dir.Path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string& wire = in.wire;
  for (PtyPair* device : {&behindTelnet, &behindRaw, &behindPyserial, &pty})
    EXPECT_EQ(Got(*device, wire.size() + 1), wire + "\x1A");
  for (const std::string& port : ports) {
    const std::size_t row = r.out.find(port + " ");
    ASSERT_NE(row, std::string::npos) << r.out;
    const std::string line = r.out.substr(row, r.out.find('\n', row) - row);
    EXPECT_NE(line.find("sent"), std::string::npos) << line;
    EXPECT_NE(line.find("5/5"), std::string::npos) << line;
  }
}

// The scale run: 32 remote ports on 4 ser2net instances and 2 local pseudo-terminals in one
// run. Every device gets the exact bytes; the table names each port; status 0.
TEST_F(RemoteProgramTest, ThirtyTwoRemotePortsAndTwoLocalOnes) {
  const Installer in = Lines(5);
  dir.Write("VESKA.BAS", in.file);
  std::vector<std::unique_ptr<PtyPair>> devices;
  std::vector<std::unique_ptr<Ser2netServer>> servers;
  std::vector<std::string> args, ports;
  for (int s = 0; s < 4; ++s) {
    std::vector<std::string> paths;
    for (int d = 0; d < 8; ++d) {
      devices.push_back(std::make_unique<PtyPair>());
      devices.back()->StartRecording();
      paths.push_back(devices.back()->SlavePath());
    }
    servers.push_back(std::make_unique<Ser2netServer>(paths, Ser2netOptions{}));
    for (int d = 0; d < 8; ++d) ports.push_back(servers.back()->Url(static_cast<std::size_t>(d)));
  }
  PtyPair local;
  local.StartRecording();
  ports.push_back(pty.SlavePath());
  ports.push_back(local.SlavePath());
  for (const std::string& port : ports) {
    args.push_back("-p");
    args.push_back(port);
  }
  // A slow line: the device end is a pseudo-terminal, whose far end must read the last byte
  // before ser2net closes it (it drops what is unread then); 0x1A's wire time at 110 baud (91 ms)
  // gives the test's reader that time even on a loaded machine, as a real UART would take it.
  args.insert(args.end(), {"-b", "110", "--line-delay", "20"});
  const ProgramResult r = RunProgram(args, dir.Path(), 60s);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (std::size_t i = 0; i < devices.size(); ++i)
    EXPECT_EQ(Got(*devices[i], in.wire.size() + 1), in.wire + "\x1A") << ports[i];
  EXPECT_EQ(Got(pty, in.wire.size() + 1), in.wire + "\x1A");
  EXPECT_EQ(Got(local, in.wire.size() + 1), in.wire + "\x1A");
  for (const std::string& port : ports) {
    const std::size_t row = r.out.find(port + " ");
    ASSERT_NE(row, std::string::npos) << port << "\n" << r.out;
    const std::string line = r.out.substr(row, r.out.find('\n', row) - row);
    EXPECT_NE(line.find("sent"), std::string::npos) << line;
    EXPECT_NE(line.find("5/5"), std::string::npos) << line;
  }
}

enum class Server { Ser2net, Pyserial };
std::string ServerName(Server server) { return server == Server::Ser2net ? "Ser2net" : "Pyserial"; }
// The parameter as the test lists show it.
void PrintTo(Server server, std::ostream* out) { *out << ServerName(server); }

class RemotePacingTest : public RemoteProgramTest, public testing::WithParamInterface<Server> {};

// Measured at the device behind the server: from one line's start to the next, the line's wire
// time at 9600 baud (60 bytes, 62.5 ms) and the pause (96 ms), as on a local port.
TEST_P(RemotePacingTest, GapsAtTheDeviceAreThePause) {
  const Installer in = Lines(5, " " + std::string(47, 'X'));
  dir.Write("VESKA.BAS", in.file);
  std::unique_ptr<Ser2netServer> ser2net;
  std::unique_ptr<PyserialServer> pyserial;
  std::string url;
  if (GetParam() == Server::Ser2net) {
    ser2net = std::make_unique<Ser2netServer>(pty.SlavePath());
    url = ser2net->Url();
  } else {
    pyserial = std::make_unique<PyserialServer>(pty.SlavePath());
    url = pyserial->Url();
  }
  const ProgramResult r = RunProgram({"-p", url, "-b", "9600"}, dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(Got(pty, in.wire.size() + 1), in.wire + "\x1A");
  const std::vector<Clock::time_point> starts = LineStarts(pty.Chunks());
  ASSERT_EQ(starts.size(), 6u);
  for (std::size_t i = 1; i < starts.size(); ++i) {
    const auto gap = Ms(starts[i] - starts[i - 1]);
    // The recorder may note an arrival a little late, which only shortens the gap after it.
    EXPECT_GE(gap, 96ms + 62ms - 30ms) << "after line " << i;
    EXPECT_LE(gap, 96ms + 62ms + 300ms) << "after line " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, RemotePacingTest,
                         testing::Values(Server::Ser2net, Server::Pyserial),
                         [](const testing::TestParamInfo<Server>& info) {
                           return ServerName(info.param);
                         });

// What a network adds before anything is sent: each failure in words, status 69, nothing sent.
TEST_F(RemoteProgramTest, ConnectionFailuresHaveTheirMessageAndStatus) {
  dir.Write("VESKA.BAS", Lines(3).file);
  PyserialServer pyserial(pty.SlavePath());
  Ser2netServer busy(pty.SlavePath());
  // The one client ser2net serves: a plain connection of the test's own.
  const int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(busy.Port());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(holder, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  std::this_thread::sleep_for(200ms);

  const std::string refused = "rfc2217://127.0.0.1:" + std::to_string(FreeLoopbackPort());
  const struct {
    const char* name;
    std::vector<std::string> args;
    bool ownNetwork;
    std::string message;
    // ser2net writes its reason and closes at once: whether the words arrive before the reset
    // depends on the machine's timing, so the message without them counts too.
    std::string orMessage = {};
  } cases[] = {
      {"refused",
       {"-p", refused},
       false,
       refused + ": Unable to open com port: the server refused the connection (Error: 111)"},
      {"setting refused",
       {"-p", pyserial.Url(), "--parity", "even"},
       false,
       pyserial.Url() +
           ": SetCommState function failed: the server did not accept parity even: it answered none."},
      {"second client",
       {"-p", busy.Url()},
       false,
       busy.Url() +
           ": Unable to open com port: the server closed the connection (it said \"Port already in "
           "use\") (Error: 104)",
       busy.Url() + ": Unable to open com port: the server closed the connection (Error: 104)"},
      {"name not found",
       {"-p", "rfc2217://no-such-host.invalid:7001"},
       true,
       "rfc2217://no-such-host.invalid:7001: Unable to open com port: the host no-such-host.invalid was not found."},
      {"connect time-out",
       {"-p", "socket://10.77.0.2:7001"},
       true,
       "socket://10.77.0.2:7001: Unable to open com port: no answer from the server within 5 s (Error: 110)"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<ChildProgram> child =
        c.ownNetwork ? InOwnNetwork(c.args, dir.Path())
                     : std::make_unique<ChildProgram>(CliProgramPath(), c.args, dir.Path());
    const auto start = Clock::now();
    const std::optional<int> status = child->Wait(20s);
    ASSERT_TRUE(status) << c.name;
    EXPECT_EQ(*status, 69) << c.name;
    if (c.orMessage.empty())
      EXPECT_EQ(child->Err(), "veskasend-cli: " + c.message + "\n") << c.name;
    else
      EXPECT_THAT(child->Err(), testing::AnyOf("veskasend-cli: " + c.message + "\n",
                                               "veskasend-cli: " + c.orMessage + "\n"))
          << c.name;
    EXPECT_LT(Ms(Clock::now() - start), 10s) << c.name;
  }
  close(holder);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(pty.Received(), "") << "nothing is sent";
}

// The server goes away in the middle of line 3: the program reports the write like a vanished
// local device; the table's count says the device holds two whole lines (and the cut one).
TEST_F(RemoteProgramTest, ServerClosingMidLineReportsTheCutLine) {
  const Installer in = Lines(6);
  dir.Write("VESKA.BAS", in.file);
  PtyPair local;
  local.StartRecording();
  Ser2netServer server(pty.SlavePath());
  FaultProxy proxy(server.Port(), {.resetAt = "PRINT 3"});
  const ProgramResult r =
      RunProgram({"-p", proxy.Url(), "-p", local.SlavePath(), "--line-delay", "50"}, dir.Path());
  EXPECT_EQ(r.status, 74);
  EXPECT_EQ(r.err, "veskasend-cli: " + proxy.Url() + ": WriteFile function failed (Error: 104)\n");
  EXPECT_EQ(Got(pty, 27), "10 PRINT 1\r\n20 PRINT 2\r\n30 ");
  EXPECT_EQ(Got(local, in.wire.size() + 1), in.wire + "\x1A");
  const std::size_t row = r.out.find(proxy.Url() + " ");
  ASSERT_NE(row, std::string::npos) << r.out;
  const std::string line = r.out.substr(row, r.out.find('\n', row) - row);
  EXPECT_NE(line.find("write failed"), std::string::npos) << line;
  EXPECT_NE(line.find(" 2/6 "), std::string::npos) << line;
}

// A server that stops reading: its TCP window closes and the write ends at the write time-out,
// with the message of a held local port; nothing more reaches the device.
TEST_F(RemoteProgramTest, StalledServerEndsInTheWriteTimeOut) {
  const Installer in = Lines(600, " ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  dir.Write("VESKA.BAS", in.file);
  Ser2netServer server(pty.SlavePath());
  FaultProxy proxy(server.Port(), {.stallAt = "10 PRINT 1 "});
  const auto start = Clock::now();
  const ProgramResult r =
      RunProgram({"-p", proxy.Url(), "-b", "256000", "--line-delay", "0"}, dir.Path(), 60s);
  EXPECT_EQ(r.status, 74);
  EXPECT_NE(r.err.find("timed out"), std::string::npos) << r.err;
  EXPECT_LT(Ms(Clock::now() - start), 40s);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(pty.Received(), "10 PRINT 1 ");
}

// ser2net told to kick the old user: a second run takes the port over; the first run's next
// write fails with the write's status, the second run sends its file.
TEST_F(RemoteProgramTest, SecondClientKicksTheFirstWhenTheServerSaysSo) {
  Ser2netServer server(pty.SlavePath(), Ser2netOptions{.extraOptions = "    kickolduser: true\n"});
  TempWorkingDir second;
  dir.Write("VESKA.BAS", Lines(40).file);
  second.Write("VESKA.BAS", "10 REM SECOND\n");
  ChildProgram first(CliProgramPath(), {"-p", server.Url(), "--line-delay", "100"}, dir.Path());
  ASSERT_GE(pty.WaitForBytes(24, 10s).size(), 24u);
  const ProgramResult r = RunProgram({"-p", server.Url()}, second.Path());
  EXPECT_EQ(r.status, 0) << r.err;
  const std::optional<int> status = first.Wait(20s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 74);
  EXPECT_EQ(first.Err(),
            "veskasend-cli: " + server.Url() + ": WriteFile function failed (Error: 104)\n");
  EXPECT_TRUE(Got(pty, 0).ends_with("10 REM SECOND\r\n\x1A")) << pty.Received();
}

// Ctrl-C while the program waits for a server that never answers, and in the middle of a
// transfer: status 130 at once, whole lines only, the stop message last.
TEST_F(RemoteProgramTest, InterruptDuringConnectAndDuringTransfer) {
  dir.Write("VESKA.BAS", Lines(40).file);
  {
    std::unique_ptr<ChildProgram> child =
        InOwnNetwork({"-p", "rfc2217://10.77.0.2:7001"}, dir.Path());
    std::this_thread::sleep_for(700ms);
    const auto signalled = Clock::now();
    child->Signal(SIGINT);
    const std::optional<int> status = child->Wait(10s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 130);
    EXPECT_LT(Ms(Clock::now() - signalled), 1500ms);
    EXPECT_EQ(child->Err(),
              "veskasend-cli: rfc2217://10.77.0.2:7001: Unable to open com port: interrupted while "
              "connecting (Error: 125)\nveskasend-cli: stopped: interrupted, nothing more sent\n");
  }
  Ser2netServer server(pty.SlavePath());
  ChildProgram child(CliProgramPath(), {"-p", server.Url()}, dir.Path());
  ASSERT_GE(pty.WaitForBytes(5 * 12, 10s).size(), 60u);
  child.Signal(SIGINT);
  const std::optional<int> status = child.Wait(10s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 130);
  std::this_thread::sleep_for(300ms);
  const std::string got = pty.Received();
  const std::string wire = Lines(40).wire;
  EXPECT_LT(got.size(), wire.size());
  EXPECT_EQ(wire.substr(0, got.size()), got);
  EXPECT_TRUE(got.ends_with("\r\n")) << got;
  EXPECT_EQ(child.Err(), "veskasend-cli: stopped: interrupted, nothing more sent\n");
}

}  // namespace
