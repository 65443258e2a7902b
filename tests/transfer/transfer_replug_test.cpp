// An adapter that goes away in the middle of a line and comes back under the same name (a link
// to a new pseudo-terminal pair), while the device behind it keeps what it had received: the
// retry must first end the cut line, or its first line is glued onto the broken one.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "transfer/errors/transfer_errors.h"
#include "transfer_fixture.h"

namespace {

using namespace std::chrono_literals;

// Part of what has arrived at the far end, which the device keeps: one read without waiting, so
// that the writer, which refills the line as it is read, cannot finish meanwhile.
std::string ReadSomeAtFarEnd(int master) {
  const int flags = fcntl(master, F_GETFL);
  fcntl(master, F_SETFL, flags | O_NONBLOCK);
  char buffer[4096];
  const ssize_t n = ::read(master, buffer, sizeof buffer);
  fcntl(master, F_SETFL, flags);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

struct Replug {
  const char* name;
  // true: the adapter goes while the line's write is under way, which fails part-way; false: the
  // write is given up at its time-out first, and the adapter goes while the port is idle.
  bool midWrite;
  friend void PrintTo(const Replug& r, std::ostream* out) { *out << r.name; }
};

class ReplugTest : public testing::TestWithParam<Replug> {
 protected:
  ReplugTest() {
    std::filesystem::create_symlink(first->SlavePath(), link);
    port.SetPort(link.string());
    port.SetBaudRate(brCustom);
    port.BindIndicator(lamp);
  }
  ~ReplugTest() override { port.UnbindIndicator(lamp); }

  TempWorkingDir dir;
  const std::filesystem::path link = dir.Path() / "ttyADAPTER";
  std::unique_ptr<PtyPair> first = std::make_unique<PtyPair>();
  TComPort port;
  RecordingHost host{port};
  RecordingLamp lamp{port};
  InstallerTransfer transfer{port, host};
};

TEST_P(ReplugTest, TheRetryOnTheReturningAdapterFirstEndsTheCutLine) {
  const std::string longLine(1 << 20, 'x');
  dir.Write("VESKA.BAS", longLine + "\r\n20 END\r\n");
  std::string kept;  // what the device holds from the first adapter
  if (GetParam().midWrite) {
    // The device reads part of the line, then the adapter is pulled while the write waits.
    std::thread pull([&] {
      // Once the line has started to arrive, and the far end's buffer has had time to fill.
      pollfd arriving{first->MasterFd(), POLLIN, 0};
      poll(&arriving, 1, 20000);
      std::this_thread::sleep_for(200ms);
      kept = ReadSomeAtFarEnd(first->MasterFd());
      first->HangUp();
    });
    EXPECT_THROW(transfer.Run(InstallerChoice::Veska), EComPort);
    pull.join();
  } else {
    port.Timeouts().SetWriteTotalMultiplier(0);
    port.Timeouts().SetWriteTotalConstant(300);
    EXPECT_THROW(transfer.Run(InstallerChoice::Veska), EShortWrite);
    ASSERT_TRUE(port.Connected());
    kept = ReadSomeAtFarEnd(first->MasterFd());
    first->HangUp();
    // The watcher sees the hang-up; the port closes itself when this thread handles it.
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (port.Connected() && std::chrono::steady_clock::now() < until) {
      port.ProcessHandedOverEvents();
      std::this_thread::sleep_for(10ms);
    }
    port.Timeouts().SetWriteTotalMultiplier(100);
    port.Timeouts().SetWriteTotalConstant(1000);
  }
  ASSERT_FALSE(port.Connected()) << "the port closed itself on the vanished adapter";
  ASSERT_FALSE(kept.empty());
  ASSERT_EQ(kept.find_first_not_of('x'), std::string::npos)
      << "the device holds the start of the long line";

  // The adapter comes back under the same name: a new pair behind the same link.
  PtyPair second;
  second.StartRecording();
  std::filesystem::remove(link);
  std::filesystem::create_symlink(second.SlavePath(), link);
  const std::string program = "10 PRINT \"BBBB\"\r\n20 END\r\n";
  dir.Write("VESKA.BAS", program);
  EXPECT_NO_THROW(transfer.Run(InstallerChoice::Veska));
  const std::string expected = "\r\n" + program + "\x1A";
  second.WaitForBytes(expected.size(), 5s);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(second.Received(), expected);
}

INSTANTIATE_TEST_SUITE_P(AdapterGone, ReplugTest,
                         testing::Values(Replug{"MidWrite", true},
                                         Replug{"IdleAfterATimedOutWrite", false}),
                         [](const testing::TestParamInfo<Replug>& info) {
                           return info.param.name;
                         });

}  // namespace
