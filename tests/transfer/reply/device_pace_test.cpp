// Whole transfers paced by the device: a simulated slow machine without flow control, devices
// that answer badly, and the Bywater BASIC interpreter, each behind a real pseudo-terminal pair.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "numbered_program.h"
#include "pty_pair.h"
#include "serial/com_port.h"
#include "simulated_device.h"
#include "temp_dir.h"
#include "transfer/reply/device_pace.h"
#include "transfer/reply/device_reply_error.h"
#include "transfer/installer_transfer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A stop asked from elsewhere (a signal in the program), looked at as the transfer asks.
class QuietHost : public TransferHost {
 public:
  bool StopRequested() const override { return stop.load(); }
  std::atomic<bool> stop{false};
};

// The reply sink as a caller gives it: every byte in order, kept here.
class Reply {
 public:
  ReplySink Sink() {
    return [this](std::string_view bytes) {
      std::lock_guard lock(mutex_);
      text_.append(bytes);
    };
  }
  std::string Text() {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  std::mutex mutex_;
  std::string text_;
};

class DevicePaceTest : public testing::Test {
 protected:
  DevicePaceTest() {
    port.SetPort(pty.SlavePath());
    port.SetBaudRate(br115200);
  }

  // Runs the transfer of `program`; returns the error's message, "" when it was done.
  std::string Run(const std::vector<std::string>& program, const TransferPacing& pacing,
                  const DevicePace& pace, ReplySink sink = {}) {
    dir.Write("VESKA.BAS", FileOf(program));
    transfer.SetPacing(pacing);
    transfer.SetDevicePace(pace, std::move(sink));
    const auto start = Clock::now();
    TransferOutcome outcome;
    try {
      outcome = transfer.Run(InstallerChoice::Veska);
    } catch (const std::exception& e) {
      took = Clock::now() - start;
      return e.what();
    }
    took = Clock::now() - start;
    return outcome == TransferOutcome::Sent ? "" : "(not sent)";
  }

  TempWorkingDir dir;
  PtyPair pty;
  TComPort port;
  QuietHost host;
  InstallerTransfer transfer{port, host};
  Clock::duration took{};
};

TransferPacing FixedPause(std::chrono::milliseconds pause) {
  TransferPacing pacing;
  pacing.lineDelay = pause;
  return pacing;
}

DevicePace WaitFor(std::string prompt, bool echo = false) {
  DevicePace pace;
  pace.prompt = std::move(prompt);
  pace.echo = echo;
  pace.afterEnd = 0ms;
  return pace;
}

// The device needs 40 ms to store a line; a pause of 5 ms after each line is too short for it,
// so it drops the start of the next line. Paced by its prompt or its echo, it loses nothing, and
// the fixed pause is not made at all.
TEST_F(DevicePaceTest, FixedPacingTooFastLosesCharactersAndThePromptOrTheEchoLoseNone) {
  const std::vector<std::string> program = NumberedProgram(8);
  struct Case {
    const char* what;
    TransferPacing pacing;
    DevicePace pace;
    bool loses;
  };
  const Case cases[] = {
      {"a fixed pause of 5 ms", FixedPause(5ms), DevicePace{}, true},
      {"--wait-for '> '", TransferPacing{}, WaitFor("> "), false},
      {"--echo", TransferPacing{}, WaitFor("", true), false},
      {"--echo --wait-for '> '", TransferPacing{}, WaitFor("> ", true), false},
  };
  for (const Case& c : cases) {
    PtyPair line;
    port.SetPort(line.SlavePath());
    SimulatedDevice device(line, {.storeTime = 40ms});
    EXPECT_EQ(Run(program, c.pacing, c.pace), "") << c.what;
    ASSERT_TRUE(device.WaitForEnd(5s)) << c.what;
    std::this_thread::sleep_for(100ms);  // the last line's storing
    if (c.loses) {
      EXPECT_GT(device.Dropped(), 0u) << c.what;
      EXPECT_NE(device.Stored(), program) << c.what;
    } else {
      EXPECT_EQ(device.Dropped(), 0u) << c.what;
      EXPECT_EQ(device.Stored(), program) << c.what;
      // Paced by the device, with no fixed pause on top (the default would be 1152 ms a line).
      EXPECT_GE(took, 8 * 40ms) << c.what;
      EXPECT_LT(took, 8 * 1152ms) << c.what;
    }
  }
}

// Line noise loses the 6th character of line 3: the echo names it, and nothing more is sent.
TEST_F(DevicePaceTest, TheEchoNamesTheFirstLostCharacterAndNothingMoreIsSent) {
  const std::vector<std::string> program = NumberedProgram(5);
  SimulatedDevice device(pty, {.storeTime = 10ms, .loseLine = 3, .loseColumn = 6});
  EXPECT_EQ(Run(program, {}, WaitFor("> ", true)), "line 3, column 6: sent 'I', device echoed 'N'");
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(device.Received(), program[0] + "\r\n" + program[1] + "\r\n" + program[2] + "\r\n");
  EXPECT_TRUE(port.Connected());  // as after any failed write
}

// Devices that do not answer as the transfer waits for: each stops the transfer after line 1 at
// the reply time-out, with a message that says what the device sent last.
TEST_F(DevicePaceTest, ADeviceThatDoesNotAnswerStopsTheTransferAtTheReplyTimeOut) {
  struct Case {
    const char* what;
    SimulatedDevice::Options device;
    DevicePace pace;
    std::string message;
  };
  DevicePace echo = WaitFor("", true);
  DevicePace ready = WaitFor("READY.");
  echo.replyTimeout = ready.replyTimeout = 400ms;
  const Case cases[] = {
      {"never answers",
       {.echo = false, .prompt = ""},
       ready,
       "line 1: the device sent no prompt 'READY.' within 400 ms; it sent nothing"},
      {"never echoes",
       {.echo = false, .prompt = ""},
       echo,
       "line 1: the device echoed nothing within 400 ms; it sent nothing"},
      {"answers garbage",
       {.echo = false, .prompt = "\xff\x01#?!\r\n"},
       ready,
       "line 1: the device sent no prompt 'READY.' within 400 ms; it sent last: '\\xFF\\x01#?!\\r\\n'"},
      {"echoes garbage",
       {.echo = false, .prompt = "#?!"},
       echo,
       "line 1, column 1: sent '1', device echoed '#'"},
      {"answers half a prompt",
       {.echo = true, .prompt = "REA"},
       ready,
       "line 1: the device sent no prompt 'READY.' within 400 ms; it sent last: '10 PRINT \"LINE 1 OF THE "
       "PROGRAM\"\\r\\nREA'"},
  };
  const std::vector<std::string> program = NumberedProgram(3);
  for (const Case& c : cases) {
    PtyPair line;
    port.SetPort(line.SlavePath());
    SimulatedDevice device(line, c.device);
    EXPECT_EQ(Run(program, {}, c.pace), c.message) << c.what;
    if (c.message.find("within") != std::string::npos) {
      EXPECT_GE(took, 350ms) << c.what;
      EXPECT_LT(took, 5000ms) << c.what;
    }
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(device.Received(), program[0] + "\r\n") << c.what << ": nothing more is sent";
    port.Close();
  }
}

// The reply gets every byte the device sent, its words after the 0x1A included, while the port
// is read for the time after the end.
// A stop while a line waits for a device that never answers ends the wait at once, not at the
// reply time-out: the line went out whole, nothing more follows (no 0x1A), and the port is closed.
TEST_F(DevicePaceTest, AStopDuringTheWaitForTheDeviceEndsItAtOnce) {
  const std::vector<std::string> program = NumberedProgram(3);
  SimulatedDevice device(pty, {.echo = false, .prompt = ""});
  DevicePace pace = WaitFor("READY.");
  pace.replyTimeout = 20000ms;
  std::thread stopper([this] {
    std::this_thread::sleep_for(300ms);
    host.stop = true;
  });
  EXPECT_EQ(Run(program, {}, pace), "(not sent)");
  stopper.join();
  EXPECT_GE(took, 250ms);
  EXPECT_LT(took, 5000ms);
  EXPECT_FALSE(port.Connected());
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(device.Received(), program[0] + "\r\n");
}

TEST_F(DevicePaceTest, TheReplyKeepsEverythingTheDeviceSaidUntilTheTimeAfterTheEnd) {
  const std::vector<std::string> program = NumberedProgram(4);
  SimulatedDevice device(pty, {.storeTime = 5ms, .onEnd = "Syntax error in 30\r\n"});
  Reply reply;
  DevicePace pace = WaitFor("> ");
  pace.afterEnd = 1000ms;
  EXPECT_EQ(Run(program, {}, pace, reply.Sink()), "");
  EXPECT_EQ(reply.Text(), device.Sent());
  EXPECT_NE(reply.Text().find("Syntax error in 30\r\n"), std::string::npos) << reply.Text();
  EXPECT_GE(took, 1000ms);
}

// With a reply but no pacing by the device, the fixed pause stays and the wire carries exactly
// what it carries without reading.
TEST_F(DevicePaceTest, AReplyAloneKeepsTheFixedPauseAndTheWireAsItWas) {
  const std::vector<std::string> program = NumberedProgram(3);
  SimulatedDevice device(pty, {.storeTime = 0ms});
  Reply reply;
  DevicePace pace;
  pace.afterEnd = 200ms;
  EXPECT_EQ(Run(program, FixedPause(150ms), pace, reply.Sink()), "");
  EXPECT_GE(took, 3 * 150ms);
  ASSERT_TRUE(device.WaitForEnd(3s));
  std::string wire;
  for (const std::string& l : program) wire += l + "\r\n";
  EXPECT_EQ(device.Received(), wire + "\x1A");
  EXPECT_EQ(reply.Text(), device.Sent());
}

// A device that echoes a 10 MB line while it is being written: the write does not stall, and the
// reply gets every byte of the echo.
TEST_F(DevicePaceTest, AFloodOfEchoNeitherStallsTheWriteNorIsLost) {
  const std::vector<std::string> program = {std::string(10 * 1000 * 1000, 'A'), "20 END"};
  SimulatedDevice device(pty, {.storeTime = 0ms});
  std::atomic<std::size_t> replied{0};
  DevicePace pace = WaitFor("> ", true);
  pace.replyTimeout = 20s;
  EXPECT_EQ(Run(program, {}, pace, [&](std::string_view bytes) { replied += bytes.size(); }), "");
  EXPECT_EQ(replied.load(), device.Sent().size());
  EXPECT_GE(replied.load(), program[0].size());
  EXPECT_EQ(device.Stored(), program);
}

// Bywater BASIC in interactive mode: its prompt paces a real program, which it then lists and
// runs as it was written.
TEST_F(DevicePaceTest, TheBasicInterpretersPromptPacesARealProgram) {
  BasicDevice basic(pty);
  ASSERT_TRUE(basic.WaitForOutput(BasicDevice::kPrompt, 0, 10s)) << basic.Output();
  const std::vector<std::string> program = {
      "10 REM SUM OF SQUARES",
      "20 S = 0",
      "30 FOR I = 1 TO 10",
      "40 IF I > 5 THEN S = S + I * I",
      "50 NEXT I",
      "60 PRINT \"SUM\"; S",
      "70 END",
  };
  const std::size_t banner = basic.Output().size();
  EXPECT_EQ(Run(program, {}, WaitFor(BasicDevice::kPrompt)), "");
  // Each line went only once the prompt after the one before it had come: the interpreter's
  // terminal echoes a line as soon as it arrives, so lines sent early would echo back to back.
  std::string paced;
  for (const std::string& line : program) paced += line + "\r\n" + BasicDevice::kPrompt;
  ASSERT_TRUE(basic.WaitForOutput(paced, banner, 5s)) << basic.Output().substr(banner);
  EXPECT_EQ(basic.Output().substr(banner), paced);
  const std::size_t before = basic.Output().size();
  basic.Type("LIST");
  ASSERT_TRUE(basic.WaitForOutput("70: END", before, 10s)) << basic.Output();
  const std::string listing = basic.Output().substr(before);
  for (const char* line : {"10: REM SUM OF SQUARES", "20: S = 0", "30: FOR I = 1 TO 10",
                           "40: IF I > 5 THEN S = S + I * I", "50: NEXT I", "60: PRINT \"SUM\"; S"})
    EXPECT_NE(listing.find(line), std::string::npos) << line << " missing from\n" << listing;
  const std::size_t listed = basic.Output().size();
  basic.Type("RUN");
  ASSERT_TRUE(basic.WaitForOutput("SUM 330", listed, 10s)) << basic.Output().substr(listed);
}

}  // namespace
