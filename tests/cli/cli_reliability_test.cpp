// What ends or disturbs a run from outside (a second signal, a closed pipe, a full disk behind
// standard output, a device holding XOFF mid-line, a long pause, a file that cannot be sent, one
// port under two names, a small terminal, no thread to be had): each time the ports are closed and
// put back, the status is one of the table's and the device holds what the message says.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>
#include <thread>

#include "../transfer/temp_dir.h"
#include "child_program.h"
#include "cli/send_all.h"
#include "pty_pair.h"
#include "terminal_screen.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string Program(int lines, const std::string& filler = "") {
  std::string text;
  for (int i = 1; i <= lines; ++i)
    text += std::to_string(i * 10) + " PRINT " + std::to_string(i) + filler + "\n";
  return text;
}
std::string Wire(const std::string& program) {
  std::string wire;
  std::istringstream in(program);
  for (std::string line; std::getline(in, line);) wire += line + "\r\n";
  return wire;
}

// What the tty looks like from outside: its settings, and whether it is left exclusive.
struct TtyState {
  termios settings{};
  int exclusive = -1;
};
TtyState StateOf(const PtyPair& device) {
  TtyState state;
  tcgetattr(device.SlaveFd(), &state.settings);
  ioctl(device.SlaveFd(), TIOCGEXCL, &state.exclusive);
  return state;
}
void ExpectPutBack(const TtyState& before, const PtyPair& device) {
  const TtyState after = StateOf(device);
  EXPECT_EQ(after.exclusive, 0) << "the port is left exclusive: the next run would get Error 11";
  EXPECT_EQ(after.settings.c_iflag, before.settings.c_iflag);
  EXPECT_EQ(after.settings.c_oflag, before.settings.c_oflag);
  EXPECT_EQ(after.settings.c_cflag, before.settings.c_cflag);
  EXPECT_EQ(after.settings.c_lflag, before.settings.c_lflag);
}

class ReliabilityTest : public testing::Test {
 protected:
  ReliabilityTest() { pty.StartRecording(); }
  // A shell line with the program as "$0"... : `bash -c SCRIPT veskasend-cli-path`.
  ChildProgram Shell(const std::string& script) {
    return ChildProgram("/bin/bash", {"-c", script, CliProgramPath()}, dir.Path());
  }
  static std::string Settled(const PtyPair& device) {
    std::this_thread::sleep_for(300ms);  // nothing more trails behind
    return device.Received();
  }
  TempWorkingDir dir;
  PtyPair pty;
};

// A second Ctrl-C while the device holds a write (XOFF): the write is cut short at once, the port
// is still closed and given back its settings and its exclusive mode, and the status is 130.
TEST_F(ReliabilityTest, SecondSignalStillReleasesThePort) {
  dir.Write("VESKA.BAS",
            Program(5, " ABCDEFGHIJKLMNOPQRSTUVWXYZ"));  // 39 bytes a line: 4.9 s time-out
  const TtyState before = StateOf(pty);
  ChildProgram child(CliProgramPath(), {"-p", pty.SlavePath(), "--line-delay", "300"}, dir.Path());
  const std::string first = Wire(Program(1, " ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
  ASSERT_EQ(pty.WaitForBytes(first.size(), 10s), first);
  pty.SendFromDevice("\x13");
  std::this_thread::sleep_for(700ms);  // the second line's write is held by now
  child.Signal(SIGINT);
  std::this_thread::sleep_for(200ms);
  const auto second = Clock::now();
  child.Signal(SIGINT);
  const std::optional<int> status = child.Wait(10s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 130);
  EXPECT_LT(Clock::now() - second, 2s) << "not the held write's 4.9 s time-out";
  EXPECT_NE(child.Err().find("--end-cut-line"), std::string::npos) << child.Err();
  EXPECT_TRUE(child.Err().ends_with("veskasend-cli: stopped: interrupted, nothing more sent\n"))
      << child.Err();
  ExpectPutBack(before, pty);
  pty.SendFromDevice("\x11");
  EXPECT_EQ(Settled(pty), first) << "the held bytes are dropped, never sent later";
}

// -v into a pipe whose reader has gone (`| head -1`): no death by SIGPIPE (141), but a stop at a
// line boundary as on Ctrl-C, the port put back, a message, and status 74.
TEST_F(ReliabilityTest, ClosedPipeStopsTheRunWithAMessage) {
  const std::string program = Program(40);
  dir.Write("VESKA.BAS", program);
  const TtyState before = StateOf(pty);
  ChildProgram child = Shell("\"$0\" -v -p " + pty.SlavePath() +
                             " --line-delay 50 | head -1; exit ${PIPESTATUS[0]}");
  const std::optional<int> status = child.Wait(20s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 74);
  EXPECT_EQ(child.Out(), pty.SlavePath() + ": line 1/40 sent\n");
  EXPECT_EQ(
      child.Err(),
      "veskasend-cli: standard output cannot be written (Broken pipe): stopped, nothing more sent\n");
  const std::string got = Settled(pty);
  EXPECT_TRUE(got.ends_with("\r\n")) << got;
  EXPECT_LT(got.size(), Wire(program).size());
  EXPECT_EQ(got, Wire(program).substr(0, got.size()));
  ExpectPutBack(before, pty);
}

// Standard output on a full device: "Done." cannot be written, which is said, with status 74.
TEST_F(ReliabilityTest, FailedWriteOfTheResultIsSaid) {
  dir.Write("VESKA.BAS", Program(2));
  ChildProgram child = Shell("\"$0\" -p " + pty.SlavePath() + " --line-delay 0 >/dev/full");
  const std::optional<int> status = child.Wait(20s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 74);
  EXPECT_EQ(child.Err(),
            "veskasend-cli: standard output cannot be written (No space left on device): stopped, "
            "nothing more sent\n");
  EXPECT_EQ(Settled(pty), Wire(Program(2)) + "\x1A");
}

// A byte held mid-line past its time-out: once the device takes bytes again (XON during the
// next write's time-out) the cut line is ended with CR LF; when it never does, the message says
// so, and a retry with --end-cut-line begins with CR LF, so nothing is glued to the cut line.
TEST_F(ReliabilityTest, TimeOutMidLineNeverGluesTheRetry) {
  const std::string program = "10 PRINT \"ONE\"\n20 PRINT \"TWO\"\n";
  dir.Write("VESKA.BAS", program);
  const std::vector<std::string> args{"-p", pty.SlavePath(), "--char-delay",
                                      "20", "--line-delay",  "0"};
  for (const bool xonComes : {true, false}) {
    SCOPED_TRACE(xonComes ? "XON comes" : "XON never comes");
    const std::size_t seen = pty.Received().size();
    ChildProgram child(CliProgramPath(), args, dir.Path());
    ASSERT_GE(pty.WaitForBytes(seen + 5, 10s).size(), seen + 5);
    pty.SendFromDevice("\x13");
    // The held byte times out after 1.1 s, the CR LF after it waits 1.2 s more.
    if (xonComes) {
      std::this_thread::sleep_for(1700ms);
      pty.SendFromDevice("\x11");
    }
    const std::optional<int> status = child.Wait(10s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 74);
    const std::string got = Settled(pty).substr(seen);
    const std::size_t cut = got.find_first_of("\r");
    const std::string start = got.substr(0, cut == std::string::npos ? got.size() : cut);
    ASSERT_GE(start.size(), 5u);
    EXPECT_EQ(start, std::string("10 PRINT \"ONE\"").substr(0, start.size()));
    if (xonComes) {
      EXPECT_EQ(got, start + "\r\n");
      EXPECT_NE(child.Err().find("The cut line was ended with CR LF"), std::string::npos)
          << child.Err();
    } else {
      EXPECT_EQ(got, start);
      EXPECT_NE(
          child.Err().find("The device holds the start of line 1: send again with --end-cut-line"),
          std::string::npos)
          << child.Err();
    }
  }
  // The device takes bytes again; the retry ends the cut line before its first line.
  pty.SendFromDevice("\x11");
  const std::size_t seen = pty.Received().size();
  const ProgramResult r =
      RunProgram({"-p", pty.SlavePath(), "--line-delay", "0", "--end-cut-line"}, dir.Path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Settled(pty).substr(seen), "\r\n" + Wire(program) + "\x1A");
}

// Ctrl-C during a 10-second pause ends it at once.
TEST_F(ReliabilityTest, StopEndsAPauseAtOnce) {
  dir.Write("VESKA.BAS", Program(3));
  ChildProgram child(CliProgramPath(), {"-p", pty.SlavePath(), "--line-delay", "10000"},
                     dir.Path());
  const std::string first = Wire(Program(1));
  ASSERT_EQ(pty.WaitForBytes(first.size(), 10s), first);
  std::this_thread::sleep_for(300ms);
  const auto signalled = Clock::now();
  child.Signal(SIGINT);
  const std::optional<int> status = child.Wait(10s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 130);
  EXPECT_LT(Clock::now() - signalled, 1500ms) << "the pause ran on";
  EXPECT_EQ(Settled(pty), first);
}

// A program that cannot be sent is refused once, before any port opens: one message, no table,
// its own status, even when a port would not open either.
TEST_F(ReliabilityTest, FileErrorsComeBeforeAnyPortOpens) {
  PtyPair other;
  other.StartRecording();
  std::filesystem::create_directory(dir.Path() / "FOLDER.BAS");
  dir.Write("BOM.BAS",
            "\xEF\xBB\xBF"
            "10 PRINT \xFF\n");
  const std::string missing = (dir.Path() / "no-such-port").string();
  struct Case {
    std::string file;
    int status;
    std::string message;
  };
  for (const Case& c :
       {Case{"GONE.BAS", 66, "GONE.BAS は開けません。"},
        Case{"FOLDER.BAS", 66, "FOLDER.BAS は開けません。"}, Case{"BOM.BAS", 65, "BOM.BAS"}}) {
    const ProgramResult r = RunProgram(
        {c.file, "-p", pty.SlavePath(), "-p", other.SlavePath(), "-p", missing}, dir.Path());
    EXPECT_EQ(r.status, c.status) << c.file;
    EXPECT_EQ(r.out, "") << c.file;
    EXPECT_EQ(r.err.rfind("veskasend-cli: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "said once: " << r.err;
    EXPECT_EQ(r.err.find("com port"), std::string::npos) << "no port was opened: " << r.err;
  }
  EXPECT_EQ(Settled(pty), "");
  EXPECT_EQ(other.Received(), "");
}

// "-" reads the program from standard input; one program goes to every port.
TEST_F(ReliabilityTest, DashReadsStandardInput) {
  PtyPair other;
  other.StartRecording();
  ChildProgram child = Shell("printf '10 A\\n20 B' | \"$0\" - -p " + pty.SlavePath() + " -p " +
                             other.SlavePath() + " --line-delay 0 -q");
  const std::optional<int> status = child.Wait(20s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0) << child.Err();
  EXPECT_EQ(Settled(pty), "10 A\r\n20 B\r\n\x1A");
  EXPECT_EQ(other.Received(), "10 A\r\n20 B\r\n\x1A");
  EXPECT_EQ(child.Out(), "");
}

// Ctrl-C while the program is still being read (standard input that has not ended) ends the
// program at once: no port is open yet, so there is nothing to put back.
TEST_F(ReliabilityTest, InterruptWhileLoadingEndsAtOnce) {
  const std::filesystem::path pidFile = dir.Path() / "cli.pid";
  // Job control on, so the program in the background keeps SIGINT as it would in a terminal.
  ChildProgram shell = Shell("set -m; \"$0\" - -p " + pty.SlavePath() +
                             " < <(sleep 20) & echo $! > " + pidFile.string() + "; wait $!");
  const auto limit = Clock::now() + 10s;
  while (!std::filesystem::exists(pidFile) && Clock::now() < limit)
    std::this_thread::sleep_for(20ms);
  std::this_thread::sleep_for(500ms);
  std::ifstream in(pidFile);
  pid_t pid = 0;
  ASSERT_TRUE(in >> pid);
  const auto signalled = Clock::now();
  ASSERT_EQ(kill(pid, SIGINT), 0);
  const std::optional<int> status = shell.Wait(10s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 130);
  EXPECT_LT(Clock::now() - signalled, 2s);
  EXPECT_EQ(Settled(pty), "");
}

// One port under two names is a usage error; two names that lead to two ports are two ports,
// even when they differ only in letter case.
TEST_F(ReliabilityTest, PortsAreComparedByWhatTheNamesLeadTo) {
  dir.Write("VESKA.BAS", Program(1));
  PtyPair other;
  other.StartRecording();
  const std::filesystem::path link = dir.Path() / "ttyV0", upper = dir.Path() / "ttyA",
                              lower = dir.Path() / "ttya";
  std::filesystem::create_symlink(pty.SlavePath(), link);
  std::filesystem::create_symlink(pty.SlavePath(), upper);
  std::filesystem::create_symlink(other.SlavePath(), lower);
  const std::string dotted = (dir.Path() / "." / "ttyV0").string();
  for (const auto& [a, b] :
       std::vector<std::pair<std::string, std::string>>{{link.string(), pty.SlavePath()},
                                                        {link.string(), dotted},
                                                        {pty.SlavePath(), upper.string()}}) {
    const ProgramResult r = RunProgram({"-p", a, "-p", b}, dir.Path());
    EXPECT_EQ(r.status, 64) << a << " " << b;
    EXPECT_NE(r.err.find("ports " + a + " and " + b + " are the same port"), std::string::npos)
        << r.err;
  }
  EXPECT_EQ(Settled(pty), "");
  const ProgramResult r =
      RunProgram({"-p", upper.string(), "-p", lower.string(), "--line-delay", "0"}, dir.Path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Settled(pty), Wire(Program(1)) + "\x1A");
  EXPECT_EQ(other.Received(), Wire(Program(1)) + "\x1A");
}

// A terminal of 60 x 5 and eight ports with long names: nothing scrolls away, no row is wider
// than the terminal, and the last drawing shows three ports and a summary line.
TEST_F(ReliabilityTest, ProgressFitsASmallTerminal) {
  dir.Write("VESKA.BAS", Program(4));
  std::vector<std::unique_ptr<PtyPair>> devices;
  std::vector<std::string> args{"--line-delay", "150"};
  for (int i = 0; i < 8; ++i) {
    devices.push_back(std::make_unique<PtyPair>());
    const std::filesystem::path name =
        dir.Path() / ("usb-A50285B" + std::to_string(i) + "-if00-port0-FTDI_FT232R_USB_UART");
    std::filesystem::create_symlink(devices.back()->SlavePath(), name);
    args.insert(args.end(), {"-p", name.string()});
  }
  PtyPair terminal;
  const winsize size{5, 60, 0, 0};
  ASSERT_EQ(ioctl(terminal.MasterFd(), TIOCSWINSZ, &size), 0);
  terminal.StartRecording();
  ChildProgram child(CliProgramPath(), args, dir.Path(), terminal.SlavePath());
  const std::optional<int> status = child.Wait(30s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
  std::this_thread::sleep_for(200ms);
  TerminalScreen screen(60, 5);
  // The terminal turns each LF the program writes into CR LF.
  std::string shown = terminal.Received();
  screen.Feed(shown);
  EXPECT_TRUE(screen.ScrolledOff().empty()) << screen.ScrolledOff().size() << " rows scrolled off";
  const std::vector<std::string> rows = screen.Screen();
  ASSERT_EQ(rows.size(), 5u);
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(rows[i].find("A50285B" + std::to_string(i)), std::string::npos) << rows[i];
  EXPECT_EQ(rows[3], "+ 5 more ports: 0 running, 5 sent, 0 not sent");
  EXPECT_EQ(rows[4], "");
}

// Under a thread limit the ports that could not start are named in the table with the reason;
// the others get the program. The limit is the system's error from a starter that fails as
// pthread_create does under `ulimit -u`.
TEST_F(ReliabilityTest, PortsThatCouldNotStartAreNamed) {
  std::vector<std::unique_ptr<PtyPair>> devices;
  CliSettings settings;
  for (int i = 0; i < 4; ++i) {
    devices.push_back(std::make_unique<PtyPair>());
    devices.back()->StartRecording();
    settings.ports.push_back(devices.back()->SlavePath());
  }
  settings.pacing.lineDelay = 0ms;
  const InstallerWire wire = BuildInstallerWire(Program(2), "VESKA.BAS");
  int started = 0;
  const ThreadStarter limited = [&](std::function<void()> body) {
    if (++started > 2) throw std::system_error(EAGAIN, std::generic_category());
    return std::jthread(std::move(body));
  };
  std::atomic<int> signals{0};
  StopRequest stop(signals);
  std::ostringstream out, err;
  EXPECT_EQ(SendToAll(settings, wire, stop, {out, err, false}, limited), ExitStatus::Internal);
  for (int i = 0; i < 4; ++i) {
    const std::string& port = settings.ports[i];
    const std::size_t row = out.str().find(port + " ");
    ASSERT_NE(row, std::string::npos) << out.str();
    const std::string line = out.str().substr(row, out.str().find('\n', row) - row);
    EXPECT_NE(line.find(i < 2 ? "sent" : "failed"), std::string::npos) << line;
    if (i >= 2) {
      EXPECT_NE(err.str().find(port + ": not started: Resource temporarily unavailable."),
                std::string::npos)
          << err.str();
    }
    EXPECT_EQ(Settled(*devices[i]), i < 2 ? Wire(Program(2)) + "\x1A" : "") << port;
  }
}

}  // namespace
