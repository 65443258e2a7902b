// veskasend-cli with the device setting the pace (--wait-for, --echo) and keeping its words
// (--reply), run as a script runs it, against devices played on the far end of pseudo-terminal
// pairs: a slow machine without flow control, devices that answer badly, the BASIC interpreter.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../transfer/temp_dir.h"
#include "child_program.h"
#include "numbered_program.h"
#include "pty_pair.h"
#include "simulated_device.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

class CliDevicePace : public testing::Test {
 protected:
  std::vector<std::string> Args(std::vector<std::string> more) {
    std::vector<std::string> args = {"-p", line.SlavePath(), "-b", "115200", "-q"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  TempWorkingDir dir;
  PtyPair line;
};

TEST_F(CliDevicePace, TheHelpNamesTheOptionsAndTheirDefaults) {
  const ProgramResult r = RunProgram({"--help"}, dir.Path());
  EXPECT_EQ(r.status, 0);
  for (const char* text : {"--wait-for TEXT", "--echo", "--reply FILE|-", "--reply-timeout MS",
                           "(default 5000)", "--reply-after MS", "(default 1000)", "73 "})
    EXPECT_NE(r.out.find(text), std::string::npos) << text << " missing from\n" << r.out;
}

// Refused before any port opens: the device gets nothing.
TEST_F(CliDevicePace, OptionsThatDoNotFitAreUsageErrorsAndNothingIsSent) {
  dir.Write("VESKA.BAS", "10 END\n");
  line.StartRecording();
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--wait-for", ""}, "--wait-for needs the prompt's text"},
      {{"--wait-for", "Ok\\q"}, "--wait-for: unknown escape \\q"},
      {{"--wait-for", "\\x4"}, "--wait-for: \\x needs two hexadecimal digits"},
      {{"--reply-timeout", "300"}, "--reply-timeout needs --wait-for or --echo"},
      {{"--echo", "--reply-timeout", "0"}, "'0' is not one of: 1 to 3600000"},
      {{"--reply-after", "50"}, "--reply-after needs --reply"},
      {{"--reply", "x.txt", "-p", "/dev/veska-other"}, "--reply keeps what one device says"},
  };
  for (const auto& [more, message] : cases) {
    const ProgramResult r = RunProgram(Args(more), dir.Path());
    EXPECT_EQ(r.status, 64) << message;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  }
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(line.Received(), "");
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "x.txt"));
}

// The slow machine needs 40 ms to store a line: a pause of 5 ms loses characters; its prompt or
// its echo lose none.
TEST_F(CliDevicePace, TheSlowMachineLosesCharactersWithAShortPauseAndNoneWithWaitForOrEcho) {
  const std::vector<std::string> program = NumberedProgram(6);
  dir.Write("VESKA.BAS", FileOf(program));
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{"--line-delay", "5"}, true},
      {{"--wait-for", "> "}, false},
      {{"--echo"}, false},
  };
  for (const auto& [more, loses] : cases) {
    PtyPair device;
    SimulatedDevice machine(device, {.storeTime = 40ms});
    std::vector<std::string> args = {"-p", device.SlavePath(), "-b", "115200", "-q"};
    args.insert(args.end(), more.begin(), more.end());
    const ProgramResult r = RunProgram(args, dir.Path());
    EXPECT_EQ(r.status, 0) << more[0] << ": " << r.err;
    ASSERT_TRUE(machine.WaitForEnd(5s)) << more[0];
    std::this_thread::sleep_for(100ms);
    if (loses) {
      EXPECT_GT(machine.Dropped(), 0u) << more[0];
      EXPECT_NE(machine.Stored(), program) << more[0];
    } else {
      EXPECT_EQ(machine.Dropped(), 0u) << more[0];
      EXPECT_EQ(machine.Stored(), program) << more[0];
    }
  }
}

// Each stops after the line the device did not answer, with a message naming it and what the
// device sent last (the error text's full stop after a word, none after a quote), and the status
// of a failed write; nothing more is sent, no "Done.".
TEST_F(CliDevicePace, ADeviceThatDoesNotAnswerAsAskedStopsTheTransferWithStatus74) {
  const std::vector<std::string> program = NumberedProgram(4);
  dir.Write("VESKA.BAS", FileOf(program));
  struct Case {
    SimulatedDevice::Options device;
    std::vector<std::string> options;
    std::string message;
    std::size_t linesSent;
  };
  const Case cases[] = {
      {{.storeTime = 5ms, .loseLine = 3, .loseColumn = 6},
       {"--echo", "--wait-for", "> "},
       "line 3, column 6: sent 'I', device echoed 'N'",
       3},
      {{.echo = false, .prompt = ""},
       {"--wait-for", "Ok\\r\\n", "--reply-timeout", "300"},
       "line 1: the device sent no prompt 'Ok\\r\\n' within 300 ms; it sent nothing.",
       1},
      {{.echo = false, .prompt = "\x01\xfe?\r\n"},
       {"--wait-for", ">", "--reply-timeout", "300"},
       "line 1: the device sent no prompt '>' within 300 ms; it sent last: '\\x01\\xFE?\\r\\n'",
       1},
      {{.echo = false, .prompt = "\r\nRE"},
       {"--wait-for", "READY", "--reply-timeout", "300"},
       "line 1: the device sent no prompt 'READY' within 300 ms; it sent last: '\\r\\nRE'",
       1},
      {{.echo = false, .prompt = ""},
       {"--echo", "--reply-timeout", "300"},
       "line 1: the device echoed nothing within 300 ms; it sent nothing.",
       1},
  };
  for (const Case& c : cases) {
    PtyPair device;
    SimulatedDevice machine(device, c.device);
    std::vector<std::string> args = {"-p", device.SlavePath(), "-b", "115200", "-q"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramResult r = RunProgram(args, dir.Path());
    EXPECT_EQ(r.status, 74) << c.message;
    EXPECT_EQ(r.err, "veskasend-cli: " + device.SlavePath() + ": " + c.message + "\n");
    EXPECT_EQ(r.out, "");
    std::string sent;
    for (std::size_t i = 0; i < c.linesSent; ++i) sent += program[i] + "\r\n";
    EXPECT_EQ(machine.Received(), sent) << c.message;
  }
}

// The reply holds every byte the device sent, its last words after the 0x1A included; in a file,
// or on standard output before "Done.".
TEST_F(CliDevicePace, TheReplyGoesToAFileOrToStandardOutput) {
  const std::vector<std::string> program = NumberedProgram(3);
  dir.Write("VESKA.BAS", FileOf(program));
  for (const std::string where : {"reply.txt", "-"}) {
    PtyPair device;
    SimulatedDevice machine(device, {.storeTime = 5ms, .onEnd = "Syntax error in 20\r\n"});
    const auto start = Clock::now();
    const ProgramResult r = RunProgram({"-p", device.SlavePath(), "-b", "115200", "--wait-for",
                                        "> ", "--reply", where, "--reply-after", "600"},
                                       dir.Path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GE(Clock::now() - start, 600ms);
    const std::string expected = machine.Sent();
    EXPECT_NE(expected.find("Syntax error in 20\r\n"), std::string::npos);
    if (where == "-") {
      EXPECT_EQ(r.out, expected + "Done.\n");
    } else {
      EXPECT_EQ(Slurp(dir.Path() / where), expected);
      EXPECT_EQ(r.out, "Done.\n");
    }
  }
}

TEST_F(CliDevicePace, AReplyFileThatCannotBeCreatedStopsBeforeAnyPortOpens) {
  dir.Write("VESKA.BAS", "10 END\n");
  line.StartRecording();
  const ProgramResult r = RunProgram(Args({"--reply", "no-such-folder/reply.txt"}), dir.Path());
  EXPECT_EQ(r.status, 73);
  EXPECT_NE(r.err.find("cannot create the reply file no-such-folder/reply.txt"), std::string::npos)
      << r.err;
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(line.Received(), "");
}

// Ctrl-C while a line waits for a device that says nothing ends the wait at once, not at the
// reply time-out: status 130, the stop's message, the first line whole and nothing after it.
TEST_F(CliDevicePace, AnInterruptDuringTheWaitForThePromptEndsItAtOnce) {
  const std::vector<std::string> program = NumberedProgram(3);
  dir.Write("VESKA.BAS", FileOf(program));
  SimulatedDevice device(line, {.echo = false, .prompt = ""});
  ChildProgram child(CliProgramPath(), Args({"--wait-for", "READY.", "--reply-timeout", "60000"}),
                     dir.Path());
  std::this_thread::sleep_for(500ms);
  const Clock::time_point signalled = Clock::now();
  child.Signal(SIGINT);
  EXPECT_EQ(child.Wait(10s), 130) << child.Err();
  EXPECT_LT(Clock::now() - signalled, 5s);
  EXPECT_NE(child.Err().find("stopped: interrupted, nothing more sent"), std::string::npos)
      << child.Err();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(device.Received(), program[0] + "\r\n");
}

// Bywater BASIC paces the program with its prompt; the program then lists and runs as written.
TEST_F(CliDevicePace, TheBasicInterpreterTakesARealProgramPacedByItsPrompt) {
  BasicDevice basic(line);
  ASSERT_TRUE(basic.WaitForOutput(BasicDevice::kPrompt, 0, 10s)) << basic.Output();
  dir.Write(
      "VESKA.BAS",
      "10 REM COUNTDOWN\n20 FOR I = 3 TO 1 STEP -1\n30 PRINT I;\n40 NEXT I\n50 PRINT \"LIFT OFF\"\n");
  const ProgramResult r = RunProgram(Args({"--wait-for", BasicDevice::kPrompt}), dir.Path());
  EXPECT_EQ(r.status, 0) << r.err;
  const std::size_t before = basic.Output().size();
  basic.Type("LIST");
  ASSERT_TRUE(basic.WaitForOutput("50: PRINT \"LIFT OFF\"", before, 10s))
      << basic.Output().substr(before);
  EXPECT_NE(basic.Output().find("20: FOR I = 3 TO 1 STEP -1", before), std::string::npos);
  const std::size_t listed = basic.Output().size();
  basic.Type("RUN");
  ASSERT_TRUE(basic.WaitForOutput("LIFT OFF", listed, 10s)) << basic.Output().substr(listed);
  EXPECT_NE(basic.Output().find(" 3 2 1LIFT OFF", listed), std::string::npos)
      << basic.Output().substr(listed);
}

}  // namespace
