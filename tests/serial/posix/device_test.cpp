// The POSIX device layer against pseudo-terminals: opening, writing, purging, event waiting.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "pty_pair.h"
#include "serial/com_device.h"
#include "serial/com_settings.h"
#include "serial/line_state.h"
#include "exclusive_holder.h"
#include "termios_probe.h"

using namespace std::chrono_literals;

namespace {

std::unique_ptr<ComDevice> OpenConfigured(const std::string& path, const ComSettings& s = {}) {
  int code = 0;
  std::unique_ptr<ComDevice> d = PlatformDeviceLayer().Open(path, code);
  if (!d) {
    ADD_FAILURE() << "open failed with " << code;
    return nullptr;
  }
  EXPECT_TRUE(d->SetQueueSizes(s.buffer.inputSize, s.buffer.outputSize));
  EXPECT_TRUE(d->SetLineState(BuildLineState(s)));
  EXPECT_TRUE(d->SetTimeouts(BuildCommTimeouts(s.timeouts)));
  return d;
}

TEST(DeviceOpen, FailuresCarryErrno) {
  struct Case {
    std::string path;
    int code;
  };
  const Case cases[] = {{"/dev/veska-no-such-port", ENOENT}, {"/dev/null", ENOTTY}, {"/", EISDIR}};
  for (const Case& c : cases) {
    int code = 0;
    EXPECT_EQ(PlatformDeviceLayer().Open(c.path, code), nullptr) << c.path;
    EXPECT_EQ(code, c.code) << c.path;
  }
}

TEST(DeviceOpen, SecondOpenOfAPortInUseFailsUntilTheFirstCloses) {
  PtyPair pty;
  int code = 0;
  std::unique_ptr<ComDevice> first = PlatformDeviceLayer().Open(pty.SlavePath(), code);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(PlatformDeviceLayer().Open(pty.SlavePath(), code), nullptr);
  EXPECT_EQ(code, EWOULDBLOCK);
  // The failed attempt must not have cleared the owner's exclusive mode or lock.
  EXPECT_EQ(PlatformDeviceLayer().Open(pty.SlavePath(), code), nullptr);
  first.reset();
  std::unique_ptr<ComDevice> again = PlatformDeviceLayer().Open(pty.SlavePath(), code);
  EXPECT_NE(again, nullptr) << code;
}

TEST(DeviceOpen, ExclusiveModeIsClearedOnClose) {
  PtyPair pty;
  {
    int code = 0;
    auto d = PlatformDeviceLayer().Open(pty.SlavePath(), code);
    ASSERT_NE(d, nullptr);
  }
  // TIOCEXCL stays with the tty, not the descriptor; a leftover flag would keep every
  // non-root program out after we closed.
  const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const ProbedExclusive excl = ProbeExclusive(fd);
  ::close(fd);
  ASSERT_TRUE(excl.ok);
  EXPECT_FALSE(excl.exclusive);
}

// A pseudo-terminal whose slave nobody keeps open: only the master is held, as by a test
// harness or an emulator that opens the slave on demand.
class MasterOnly {
 public:
  MasterOnly() : master_(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) path_ = ptsname(master_);
  }
  ~MasterOnly() {
    if (master_ >= 0) ::close(master_);
  }
  MasterOnly(const MasterOnly&) = delete;
  MasterOnly& operator=(const MasterOnly&) = delete;
  const std::string& SlavePath() const { return path_; }

 private:
  int master_;
  std::string path_;
};

bool LeftExclusive(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return true;  // refused: exclusive (or worse)
  const ProbedExclusive mode = ProbeExclusive(fd);
  ::close(fd);
  return !mode.ok || mode.exclusive;
}

// Whether this process can see every process's open files (a container may hide its init's):
// only then can it know that nobody has a tty open.
bool SeesEveryOpenFile() {
  DIR* processes = opendir("/proc");
  if (!processes) return false;
  bool all = true;
  while (const dirent* process = readdir(processes)) {
    if (process->d_name[0] < '1' || process->d_name[0] > '9') continue;
    const std::string fds = std::string("/proc/") + process->d_name + "/fd";
    DIR* open = opendir(fds.c_str());
    if (!open) {
      all = all && errno == ENOENT;
      continue;
    }
    while (const dirent* fd = readdir(open)) {
      struct stat file {};
      if (fd->d_name[0] != '.' && stat((fds + "/" + fd->d_name).c_str(), &file) != 0 &&
          errno != ENOENT)
        all = false;
    }
    closedir(open);
  }
  closedir(processes);
  return all;
}

// A live program holding the tty in exclusive mode keeps it, and the port is refused with the
// code the kernel gives a user other than root (EBUSY), which the message explains.
TEST(DeviceOpen, ALiveExclusiveHolderIsRefusedWithEBUSY) {
  if (geteuid() != 0) GTEST_SKIP() << "only root passes a tty's exclusive mode to find it set";
  MasterOnly pty;
  ASSERT_FALSE(pty.SlavePath().empty());
  LiveExclusiveHolder holder(pty.SlavePath().c_str());
  ASSERT_TRUE(holder.Holding());
  int code = 0;
  EXPECT_EQ(PlatformDeviceLayer().Open(pty.SlavePath(), code), nullptr);
  EXPECT_EQ(code, EBUSY);
  EXPECT_TRUE(LeftExclusive(pty.SlavePath())) << "the holder keeps its mode";
}

// A program killed mid-transfer cannot clear the exclusive mode it set; its lock goes with it.
// When nobody has the tty open any more, nobody relies on that mode: the port takes it over and
// clears it at its close. Where some processes' open files cannot be seen, nobody can be known
// not to have it: the mode stays, and the port is refused as in use.
TEST(DeviceOpen, ExclusiveModeOfAKilledProgramIsTakenOverOnlyWhenNobodyCanHaveTheTty) {
  if (geteuid() != 0)
    GTEST_SKIP() << "only root passes a tty's exclusive mode to find it left behind";
  MasterOnly pty;
  ASSERT_FALSE(pty.SlavePath().empty());
  ASSERT_TRUE(LeaveExclusiveByAKilledProgram(pty.SlavePath().c_str()));
  ASSERT_TRUE(LeftExclusive(pty.SlavePath()));
  int code = 0;
  std::unique_ptr<ComDevice> d = PlatformDeviceLayer().Open(pty.SlavePath(), code);
  if (SeesEveryOpenFile()) {
    ASSERT_NE(d, nullptr) << "refused with " << code;
    EXPECT_TRUE(d->SetLineState(BuildLineState(ComSettings{})));
    d.reset();
    EXPECT_FALSE(LeftExclusive(pty.SlavePath())) << "the close cleared the mode for the next user";
  } else {
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(code, EBUSY);
    EXPECT_TRUE(LeftExclusive(pty.SlavePath()));
  }
}

TEST(DeviceModemStatus, PseudoTerminalHasNoLinesAllOff) {
  PtyPair pty;
  auto d = OpenConfigured(pty.SlavePath());
  ASSERT_NE(d, nullptr);
  ModemLines lines{true, true, true, true};
  EXPECT_TRUE(d->GetModemStatus(lines));
  EXPECT_FALSE(lines.cts || lines.dsr || lines.ring || lines.rlsd);
  EXPECT_TRUE(d->ClearErrors());
}

TEST(DeviceWrite, PurgeFromAnotherThreadAbortsAPendingWrite) {
  PtyPair pty;
  pty.StartRecording();
  auto d = OpenConfigured(pty.SlavePath());
  ASSERT_NE(d, nullptr);
  pty.SendFromDevice("\x13");
  std::this_thread::sleep_for(100ms);
  const std::string bytes(30, 'z');
  ASSERT_TRUE(d->StartWrite(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  std::thread purger([&] {
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(d->Purge());
  });
  const auto start = std::chrono::steady_clock::now();
  std::size_t written = 99;
  DeviceStatus s = d->FinishWrite(written);
  purger.join();
  EXPECT_FALSE(s);
  EXPECT_EQ(s.systemCode, ECANCELED);
  EXPECT_EQ(s.systemCode, AbortedOperationCode());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2000ms);  // not the 4 s time-out
  pty.SendFromDevice("\x11");
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(pty.Received(), "");
  // A purge before a write does not cut the next write short.
  ASSERT_TRUE(d->Purge());
  ASSERT_TRUE(d->StartWrite(reinterpret_cast<const std::uint8_t*>("ok"), 2));
  EXPECT_TRUE(d->FinishWrite(written));
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(pty.WaitForBytes(2, 2s), "ok");
}

// With the far end not reading, the pseudo-terminal's buffer fills and the rest of the write
// times out: the count returned is what actually went out, and exactly that arrives.
TEST(DeviceWrite, TimedOutWriteReturnsTheBytesThatWentOut) {
  PtyPair pty;
  ComSettings s;
  s.timeouts.writeTotalMultiplier = 0;
  s.timeouts.writeTotalConstant = 300;
  auto d = OpenConfigured(pty.SlavePath(), s);
  ASSERT_NE(d, nullptr);
  std::string bytes(1 << 20, 'q');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
  ASSERT_TRUE(d->StartWrite(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  std::size_t written = 0;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(d->FinishWrite(written));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, bytes.size());
  pty.StartRecording();
  const std::string got = pty.WaitForBytes(written + 1, 1s);
  EXPECT_EQ(got, bytes.substr(0, written));
}

class DeviceEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    pty.StartRecording();
    device = OpenConfigured(pty.SlavePath());
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->SetEventMask(TComEvents::All()));
  }
  using WaitResult = std::pair<WaitOutcome, TComEvents>;
  // A wait on another thread, as the watcher's. Should a test fail while it still blocks, it
  // is cancelled rather than left to block the test's end for ever.
  class PendingWait {
   public:
    PendingWait(ComDevice& device, std::future<WaitResult> f) : device_(device), f_(std::move(f)) {}
    ~PendingWait() {
      if (f_.valid() && f_.wait_for(0s) != std::future_status::ready) device_.CancelWait();
    }
    std::future_status wait_for(std::chrono::milliseconds d) const { return f_.wait_for(d); }
    WaitResult get() { return f_.get(); }

   private:
    ComDevice& device_;
    std::future<WaitResult> f_;
  };
  PendingWait WaitAsync() {
    return PendingWait(*device, std::async(std::launch::async, [this] {
      TComEvents reported;
      WaitOutcome o = device->WaitEvents(reported);
      return std::make_pair(o, reported);
    }));
  }
  void Write(const std::string& bytes) {
    ASSERT_TRUE(
        device->StartWrite(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    std::size_t written = 0;
    ASSERT_TRUE(device->FinishWrite(written));
    ASSERT_EQ(written, bytes.size());
  }
  PtyPair pty;
  std::unique_ptr<ComDevice> device;
};

TEST_F(DeviceEvents, WaitBlocksWhileIdleAndCancelIsSticky) {
  auto wait = WaitAsync();
  EXPECT_EQ(wait.wait_for(300ms), std::future_status::timeout);
  device->CancelWait();
  ASSERT_EQ(wait.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(wait.get().first, WaitOutcome::Stopped);
  TComEvents reported;
  EXPECT_EQ(device->WaitEvents(reported), WaitOutcome::Stopped);
  EXPECT_EQ(device->WaitEvents(reported), WaitOutcome::Stopped);
}

TEST_F(DeviceEvents, TxEmptyAfterAWriteLeaves) {
  Write("hello");
  TComEvents reported;
  EXPECT_EQ(device->WaitEvents(reported), WaitOutcome::Events);
  EXPECT_EQ(reported, TComEvents{evTxEmpty});
  // Reported once per write, not again while idle.
  auto wait = WaitAsync();
  EXPECT_EQ(wait.wait_for(200ms), std::future_status::timeout);
  Write("again");
  ASSERT_EQ(wait.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(wait.get(), std::make_pair(WaitOutcome::Events, TComEvents{evTxEmpty}));
}

TEST_F(DeviceEvents, NoTxEmptyWhenNothingWentOut) {
  ComSettings s;
  s.timeouts.writeTotalMultiplier = 0;
  s.timeouts.writeTotalConstant = 200;
  ASSERT_TRUE(device->SetTimeouts(BuildCommTimeouts(s.timeouts)));
  pty.SendFromDevice("\x13");
  std::this_thread::sleep_for(100ms);
  // The tty takes XOFF as flow control, not as input: it is not reported.
  ASSERT_TRUE(device->StartWrite(reinterpret_cast<const std::uint8_t*>("abc"), 3));
  std::size_t written = 9;
  ASSERT_TRUE(device->FinishWrite(written));
  EXPECT_EQ(written, 0u);
  auto wait = WaitAsync();
  EXPECT_EQ(wait.wait_for(300ms), std::future_status::timeout);
  device->CancelWait();
  EXPECT_EQ(wait.get().first, WaitOutcome::Stopped);
}

TEST_F(DeviceEvents, EachArrivalOfInputIsReportedThoughNothingReads) {
  for (int i = 0; i < 3; ++i) {
    auto wait = WaitAsync();
    EXPECT_EQ(wait.wait_for(100ms), std::future_status::timeout) << i;
    pty.SendFromDevice("x");
    ASSERT_EQ(wait.wait_for(2s), std::future_status::ready) << i;
    auto [outcome, reported] = wait.get();
    EXPECT_EQ(outcome, WaitOutcome::Events);
    EXPECT_EQ(reported, TComEvents{evRxChar}) << i;
  }
}

TEST_F(DeviceEvents, EightyPercentFullInputQueue) {
  ASSERT_TRUE(device->SetQueueSizes(100, 100));
  pty.SendFromDevice(std::string(79, 'a'));
  std::this_thread::sleep_for(100ms);
  auto first = WaitAsync();
  ASSERT_EQ(first.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(first.get(), std::make_pair(WaitOutcome::Events, TComEvents{evRxChar}));
  auto second = WaitAsync();
  pty.SendFromDevice("b");
  ASSERT_EQ(second.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(second.get(), std::make_pair(WaitOutcome::Events, TComEvents{evRxChar, evRx80Full}));
}

TEST_F(DeviceEvents, OnlyEventsInTheMaskAreReported) {
  ASSERT_TRUE(device->SetEventMask(TComEvents{evTxEmpty}));
  auto wait = WaitAsync();
  pty.SendFromDevice("input nobody asked about");
  EXPECT_EQ(wait.wait_for(300ms), std::future_status::timeout);
  Write("x");
  ASSERT_EQ(wait.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(wait.get(), std::make_pair(WaitOutcome::Events, TComEvents{evTxEmpty}));

  ASSERT_TRUE(device->SetEventMask(TComEvents{evRxChar}));
  auto wait2 = WaitAsync();
  Write("y");
  EXPECT_EQ(wait2.wait_for(300ms), std::future_status::timeout);
  pty.SendFromDevice("z");
  ASSERT_EQ(wait2.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(wait2.get(), std::make_pair(WaitOutcome::Events, TComEvents{evRxChar}));
}

TEST_F(DeviceEvents, HangUpEndsTheWaitAsGone) {
  auto wait = WaitAsync();
  EXPECT_EQ(wait.wait_for(100ms), std::future_status::timeout);
  pty.HangUp();
  ASSERT_EQ(wait.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(wait.get().first, WaitOutcome::Gone);
  // The dead device still purges (nothing left) so the port can close.
  EXPECT_TRUE(device->Purge());
}

// Calls on a device that has hung up say that it is gone, so that the port can close itself.
TEST_F(DeviceEvents, CallsOnAHungUpDeviceReportItGone) {
  pty.HangUp();
  const DeviceStatus started = device->StartWrite(reinterpret_cast<const std::uint8_t*>("x"), 1);
  EXPECT_FALSE(started);
  EXPECT_TRUE(started.gone);
  EXPECT_EQ(started.systemCode, EIO);
  ModemLines lines;
  const DeviceStatus status = device->GetModemStatus(lines);
  EXPECT_FALSE(status);
  EXPECT_TRUE(status.gone);
}

// The stop comes right after a write has left, before the watcher has looked: the wait is
// stopped and returns the empty output queue with the stop; the waits after it have nothing
// left to return.
TEST_F(DeviceEvents, TheStopReturnsTheEmptyOutputQueueRegisteredBeforeIt) {
  Write("last");
  device->CancelWait();
  TComEvents reported;
  EXPECT_EQ(device->WaitEvents(reported), WaitOutcome::Stopped);
  EXPECT_EQ(reported, TComEvents{evTxEmpty});
  for (int later = 0; later < 2; ++later) {
    reported = TComEvents{evRing};
    EXPECT_EQ(device->WaitEvents(reported), WaitOutcome::Stopped);
    EXPECT_TRUE(reported.Empty()) << later;
  }
}

}  // namespace

namespace {

// The processor time the calling thread has used so far.
std::chrono::nanoseconds ThreadCpuTime() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

using DeviceRead = DeviceEvents;

// A read that waits for input sleeps in the kernel: a loop that polled would burn the waiting
// time on the processor.
TEST_F(DeviceRead, WaitingForInputTakesNoProcessorTimeAndInputEndsTheWaitAtOnce) {
  std::uint8_t buffer[32];
  std::size_t got = 99;
  const auto cpuBefore = ThreadCpuTime();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(device->Read(buffer, sizeof buffer, 600ms, got));
  EXPECT_EQ(got, 0u);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 550ms);
  EXPECT_LT(ThreadCpuTime() - cpuBefore, 60ms);

  auto read = std::async(std::launch::async, [&] {
    std::size_t n = 0;
    const DeviceStatus s = device->Read(buffer, sizeof buffer, 20s, n);
    return std::make_pair(s.ok, std::string(reinterpret_cast<const char*>(buffer), n));
  });
  std::this_thread::sleep_for(200ms);
  pty.SendFromDevice("Ok\r\n");
  ASSERT_EQ(read.wait_for(3s), std::future_status::ready);
  EXPECT_EQ(read.get(), std::make_pair(true, std::string("Ok\r\n")));
}

// The watcher and a reader wait on the same tty: input wakes both, and the reader's wait does
// not eat the watcher's report (nor the other way round).
TEST_F(DeviceRead, AReaderAndTheEventWatcherBothSeeInput) {
  auto wait = WaitAsync();
  auto read = std::async(std::launch::async, [&] {
    std::uint8_t buffer[8];
    std::size_t n = 0;
    device->Read(buffer, sizeof buffer, 20s, n);
    return std::string(reinterpret_cast<const char*>(buffer), n);
  });
  std::this_thread::sleep_for(200ms);
  pty.SendFromDevice("?");
  ASSERT_EQ(read.wait_for(3s), std::future_status::ready);
  EXPECT_EQ(read.get(), "?");
  ASSERT_EQ(wait.wait_for(3s), std::future_status::ready);
  EXPECT_EQ(wait.get(), std::make_pair(WaitOutcome::Events, TComEvents{evRxChar}));
}

TEST_F(DeviceRead, AHangUpEndsAPendingReadAsGone) {
  auto read = std::async(std::launch::async, [&] {
    std::uint8_t buffer[8];
    std::size_t n = 0;
    return device->Read(buffer, sizeof buffer, 20s, n);
  });
  std::this_thread::sleep_for(200ms);
  pty.HangUp();
  ASSERT_EQ(read.wait_for(3s), std::future_status::ready);
  const DeviceStatus status = read.get();
  EXPECT_FALSE(status);
  EXPECT_TRUE(status.gone);
}

}  // namespace
