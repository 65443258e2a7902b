// The program as a script runs it: exit status, what it prints, and what reaches each device (a
// pseudo-terminal pair per port).
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <memory>
#include <thread>

#include "../transfer/temp_dir.h"
#include "child_program.h"
#include "numbered_program.h"
#include "pty_pair.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class ProgramTest : public testing::Test {
 protected:
  ProgramTest() { pty.StartRecording(); }
  // Everything the device got once the bytes in flight have arrived.
  static std::string Got(const PtyPair& device, std::size_t expected) {
    device.WaitForBytes(expected, 10s);
    std::this_thread::sleep_for(100ms);  // nothing more trails behind
    return device.Received();
  }
  TempWorkingDir dir;
  PtyPair pty;
};

// Line ends in every form go out as CR LF, then 0x1A; the output is not a terminal, so only the
// final result is printed.
TEST_F(ProgramTest, SendsTheFileAsTheWindowDoes) {
  dir.Write("VESKA.BAS", "10 A\n20 B\r\n30 C\r\n\r40 D");
  const ProgramResult r = RunProgram({"-p", pty.SlavePath()}, dir.Path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Done.\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Got(pty, 27), "10 A\r\n20 B\r\n30 C\r\n\r\n40 D\r\n\x1A");
}

// VESKAC.BAS before VESKA.BAS, as the window chooses; a file named on the command line wins;
// -v says each line.
TEST_F(ProgramTest, ChoosesTheFileAsTheWindowDoesUnlessOneIsNamed) {
  dir.Write("VESKA.BAS", "1 PLAIN\n");
  dir.Write("VESKAC.BAS", "1 COLOUR\n");
  dir.Write("OTHER.BAS", "1 OTHER\n2 MORE\n");
  ProgramResult r = RunProgram({"-p", pty.SlavePath(), "--line-delay", "0"}, dir.Path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Got(pty, 11), "1 COLOUR\r\n\x1A");

  r = RunProgram({"-v", "OTHER.BAS", "-p", pty.SlavePath(), "--line-delay", "0"}, dir.Path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Got(pty, 11 + 18),
            "1 COLOUR\r\n\x1A"
            "1 OTHER\r\n2 MORE\r\n\x1A");
  EXPECT_EQ(r.out,
            pty.SlavePath() + ": line 1/2 sent\n" + pty.SlavePath() + ": line 2/2 sent\nDone.\n");
}

// Bad values: the usage status and the reason, and the device gets nothing.
TEST_F(ProgramTest, BadValuesSendNothing) {
  dir.Write("VESKA.BAS", "10 A\n");
  const std::vector<std::vector<std::string>> cases = {
      {"-p", pty.SlavePath(), "-b", "9600baud"},
      {"-p", pty.SlavePath(), "--parity", "sometimes"},
      {"-p", pty.SlavePath(), "--char-delay", "-1"},
      {"-p", pty.SlavePath(), "-p", pty.SlavePath()},
  };
  for (const auto& args : cases) {
    const ProgramResult r = RunProgram(args, dir.Path());
    EXPECT_EQ(r.status, 64) << args[2];
    EXPECT_NE(r.err.find("Run with --help"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(pty.Received(), "");
}

// A port that is not there, a file that is not there, no installer at all: each its status and
// the window's words.
TEST_F(ProgramTest, FailuresHaveTheirStatusAndTheWindowsWords) {
  const std::string missing = (dir.Path() / "no-such-port").string();
  dir.Write("VESKA.BAS", "10 A\n");
  ProgramResult r = RunProgram({"-p", missing}, dir.Path());
  EXPECT_EQ(r.status, 69);
  EXPECT_EQ(r.err, "veskasend-cli: " + missing + ": Unable to open com port (Error: 2)\n");
  EXPECT_EQ(r.out, "");

  r = RunProgram({"-p", pty.SlavePath(), "GONE.BAS"}, dir.Path());
  EXPECT_EQ(r.status, 66);
  EXPECT_NE(r.err.find("ファイル " + (dir.Path() / "GONE.BAS").string() + " は開けません。"),
            std::string::npos)
      << r.err;

  std::filesystem::remove(dir.Path() / "VESKA.BAS");
  r = RunProgram({"-p", pty.SlavePath()}, dir.Path());
  EXPECT_EQ(r.status, 66);
  EXPECT_EQ(r.err, "veskasend-cli: VESKA installer not found.\n");

  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(pty.Received(), "");
}

// The pause after each line: the rate's, or the one given; with a char delay each byte is a
// write of its own, followed by its pause. Bounds are generous: the machine is shared.
TEST_F(ProgramTest, LineAndCharDelaysHold) {
  dir.Write("VESKA.BAS", "AB\nCD\n");
  // At 256000 the rate's own pause would be 2.56 s a line.
  auto start = Clock::now();
  ProgramResult r =
      RunProgram({"-p", pty.SlavePath(), "-b", "256000", "--line-delay", "300"}, dir.Path());
  const auto took = Clock::now() - start;
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(Got(pty, 9), "AB\r\nCD\r\n\x1A");
  const std::vector<PtyPair::Chunk> chunks = pty.Chunks();
  // Line 2 comes at least 300 ms after line 1, 0x1A at least 300 ms after line 2.
  ASSERT_GE(chunks.size(), 3u);
  EXPECT_GE(Ms(chunks.back().at - chunks.front().at), 600ms - 60ms);
  EXPECT_LT(took, 5s);

  std::this_thread::sleep_for(50ms);
  const std::size_t before = pty.Received().size();
  start = Clock::now();
  r = RunProgram({"-p", pty.SlavePath(), "--line-delay", "0", "--char-delay", "40"}, dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(Got(pty, before + 9).substr(before), "AB\r\nCD\r\n\x1A");
  // Each of the 8 line bytes is its own write: they arrive one by one, 40 ms apart.
  std::vector<Clock::time_point> arrivals;
  std::size_t seen = 0;
  for (const PtyPair::Chunk& c : pty.Chunks()) {
    for (std::size_t i = 0; i < c.bytes.size(); ++i, ++seen)
      if (seen >= before) arrivals.push_back(c.at);
  }
  ASSERT_EQ(arrivals.size(), 9u);
  for (std::size_t i = 1; i < arrivals.size(); ++i)
    EXPECT_GE(Ms(arrivals[i] - arrivals[i - 1]), 40ms - 25ms) << "byte " << i;
  EXPECT_GE(Ms(arrivals.back() - arrivals.front()), 8 * 40ms - 60ms);
}

// Four devices at once, one of them holding XOFF from its second line on: the other three get
// the whole file in the time it takes alone, the held one reports its time-out with the count,
// the status is the write's, and the table names each.
TEST_F(ProgramTest, FourPortsOneHeldTheOthersFinish) {
  // 39 bytes from line 2 on: a held write times out after 100 ms a byte + 1 s = 4.9 s.
  const Installer in = Lines(10, " ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  const std::string firstLine = in.wire.substr(0, in.wire.find('\n') + 1);
  dir.Write("VESKA.BAS", in.file);
  std::vector<std::unique_ptr<PtyPair>> devices;
  for (int i = 0; i < 3; ++i) {
    devices.push_back(std::make_unique<PtyPair>());
    devices.back()->StartRecording();
  }
  PtyPair& held = *devices[1];
  std::vector<std::string> ports{pty.SlavePath(), held.SlavePath(), devices[0]->SlavePath(),
                                 devices[2]->SlavePath()};

  const auto start = Clock::now();
  ChildProgram child(
      CliProgramPath(),
      {"-p", ports[0], "-p", ports[1], "-p", ports[2], "-p", ports[3], "--line-delay", "200"},
      dir.Path());
  // XOFF once the first line is in: the port has set up its tty by then (it would take an
  // XOFF sent earlier as input and discard it), and the next write is 200 ms away.
  ASSERT_EQ(held.WaitForBytes(firstLine.size(), 10s), firstLine);
  held.SendFromDevice("\x13");
  const std::optional<int> status = child.Wait(30s);
  const auto exited = Clock::now();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 74);

  for (PtyPair* device : {&pty, devices[0].get(), devices[2].get()}) {
    EXPECT_EQ(Got(*device, in.wire.size() + 1), in.wire + "\x1A");
    // 10 lines x 200 ms, as alone: no waiting for the held port's 4.9 s time-out.
    const auto finished = device->Chunks().back().at;
    EXPECT_LT(Ms(finished - start), Ms(exited - start) - 1500ms);
  }
  EXPECT_EQ(held.Received(), firstLine);
  held.SendFromDevice("\x11");
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(held.Received(), firstLine) << "a held write's bytes are dropped, never sent later";

  EXPECT_EQ(child.Err(),
            "veskasend-cli: " + ports[1] +
                ": The write of line 2 of 10 timed out: only 0 of its 39 bytes went out, so the "
                "device holds an incomplete program.\n");
  const std::string out = child.Out();
  EXPECT_EQ(out.rfind("PORT", 0), 0u) << out;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    const std::size_t row = out.find(ports[i] + " ");
    ASSERT_NE(row, std::string::npos) << out;
    const std::string line = out.substr(row, out.find('\n', row) - row);
    if (i == 1) {
      EXPECT_NE(line.find("write failed"), std::string::npos) << line;
      EXPECT_NE(line.find(" 1/10 "), std::string::npos) << line;
    } else {
      EXPECT_NE(line.find("sent"), std::string::npos) << line;
      EXPECT_NE(line.find("10/10"), std::string::npos) << line;
    }
  }
}

// Two ports, one missing: the other still gets the file; the port's status.
TEST_F(ProgramTest, OnePortFailingToOpenDoesNotStopTheOther) {
  const Installer in = Lines(3);
  dir.Write("VESKA.BAS", in.file);
  const std::string missing = (dir.Path() / "ttyGONE").string();
  const ProgramResult r = RunProgram({"-p", missing, "-p", pty.SlavePath()}, dir.Path());
  EXPECT_EQ(r.status, 69);
  EXPECT_EQ(Got(pty, in.wire.size() + 1), in.wire + "\x1A");
  EXPECT_NE(r.out.find("port error"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("Unable to open com port (Error: 2)"), std::string::npos) << r.err;
}

termios LineSettings(const PtyPair& device) {
  termios t{};
  tcgetattr(device.SlaveFd(), &t);
  return t;
}

// Ctrl-C (or SIGTERM, or the terminal's hang-up) in the middle: whole lines only, no 0x1A, the
// port's settings as it found them, status 130, and the stop message is the last thing said.
TEST_F(ProgramTest, InterruptStopsBetweenLines) {
  const Installer in = Lines(40);
  dir.Write("VESKA.BAS", in.file);
  const termios before = LineSettings(pty);
  std::size_t seen = 0;
  for (int signal : {SIGINT, SIGHUP}) {
    ChildProgram child(CliProgramPath(), {"-p", pty.SlavePath()}, dir.Path());
    const std::size_t fiveLines = Lines(5).wire.size();
    ASSERT_GE(pty.WaitForBytes(seen + fiveLines, 10s).size(), seen + fiveLines);
    child.Signal(signal);
    const std::optional<int> status = child.Wait(10s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 130) << signal;
    const std::string atExit = pty.Received();
    std::this_thread::sleep_for(300ms);
    const std::string got = pty.Received().substr(seen);
    EXPECT_EQ(got, atExit.substr(seen)) << "nothing after the program ended";
    EXPECT_GE(got.size(), fiveLines);
    EXPECT_LT(got.size(), in.wire.size());
    EXPECT_EQ(in.wire.substr(0, got.size()), got) << signal;
    EXPECT_TRUE(got.ends_with("\r\n")) << got;
    EXPECT_EQ(got.find('\x1A'), std::string::npos);
    EXPECT_EQ(child.Out(), "");
    EXPECT_EQ(child.Err(), "veskasend-cli: stopped: interrupted, nothing more sent\n");
    const termios after = LineSettings(pty);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    seen += got.size();
  }
}

// Started with the hang-up ignored (nohup), the program keeps it ignored and sends on.
TEST_F(ProgramTest, IgnoredHangUpStaysIgnored) {
  const Installer in = Lines(6);
  dir.Write("VESKA.BAS", in.file);
  ChildProgram child(CliProgramPath(), {"-p", pty.SlavePath()}, dir.Path(), {}, {SIGHUP});
  ASSERT_GE(pty.WaitForBytes(10, 10s).size(), 10u);
  child.Signal(SIGHUP);
  const std::optional<int> status = child.Wait(10s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(Got(pty, in.wire.size() + 1), in.wire + "\x1A");
}

// With a char delay the stop comes between two bytes of a line: the cut line is ended with CR LF
// so the device does not glue it to the next run's first line; nothing else follows.
TEST_F(ProgramTest, InterruptMidLineEndsTheLine) {
  dir.Write("VESKA.BAS", "10 PRINT \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"\n20 END\n");
  ChildProgram child(CliProgramPath(),
                     {"-p", pty.SlavePath(), "--char-delay", "30", "-b", "custom"}, dir.Path());
  ASSERT_GE(pty.WaitForBytes(6, 10s).size(), 6u);
  child.Signal(SIGTERM);
  const std::optional<int> status = child.Wait(10s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 130);
  std::this_thread::sleep_for(200ms);
  const std::string got = pty.Received();
  ASSERT_GE(got.size(), 8u);
  EXPECT_LT(got.size(), 30u) << got;
  const std::string line = "10 PRINT \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"";
  EXPECT_EQ(got.substr(0, got.size() - 2), line.substr(0, got.size() - 2));
  EXPECT_TRUE(got.ends_with("\r\n")) << got;
  EXPECT_EQ(got.find('\x1A'), std::string::npos);
  EXPECT_EQ(child.Err(), "veskasend-cli: stopped: interrupted, nothing more sent\n");
}

// On a terminal: one line per port, rewritten in place, with the counts and times.
TEST_F(ProgramTest, ProgressOnATerminal) {
  dir.Write("VESKA.BAS", Lines(6).file);
  PtyPair terminal;
  terminal.StartRecording();
  ChildProgram child(CliProgramPath(), {"-p", pty.SlavePath()}, dir.Path(), terminal.SlavePath());
  const std::optional<int> status = child.Wait(20s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
  std::this_thread::sleep_for(100ms);
  const std::string shown = terminal.Received();
  EXPECT_NE(shown.find(pty.SlavePath() + "  line 6/6 100%"), std::string::npos) << shown;
  EXPECT_NE(shown.find("elapsed  0:00 left  sent"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\x1b[1A\r\x1b[2K"), std::string::npos) << "rewritten in place: " << shown;
  EXPECT_EQ(child.Out(), "Done.\n");
}

}  // namespace
