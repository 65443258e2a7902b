// The real program as a process, and how it ends when it is not closed from its window: a
// signal during a transfer or with the port left open by a failed one, the display going away
// in the middle of a transfer, no display at all. A pseudo-terminal pair is the device; a
// preloaded driver plays the user (Config, the port, OK, Transfer).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "pty_pair.h"
#include "working_directory.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// A child process with its standard output and error read into memory as they come.
class Program {
 public:
  // env: NAME=value entries that replace or add to the test's own environment; a bare NAME
  // removes it.
  Program(const std::string& path, const std::vector<std::string>& env) {
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      bool replaced = false;
      for (const std::string& change : env)
        if (entry.compare(0, NameOf(change).size() + 1, NameOf(change) + "=") == 0) replaced = true;
      if (!replaced) entries.push_back(entry);
    }
    for (const std::string& change : env)
      if (change.find('=') != std::string::npos) entries.push_back(change);
    std::vector<char*> envp;
    for (std::string& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    std::vector<char*> argv{const_cast<char*>(path.c_str()), nullptr};
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    output_ = out[0];
    reader_ = std::thread([this] { ReadOutput(); });
  }
  ~Program() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      int ignored;
      waitpid(pid_, &ignored, 0);
    }
    if (reader_.joinable()) reader_.join();
    if (output_ >= 0) ::close(output_);
  }

  pid_t Pid() const { return pid_; }
  // The wait status once the program has ended within the time, or -1.
  int WaitForEnd(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (status_ < 0 && std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_)
        status_ = status;
      else
        std::this_thread::sleep_for(20ms);
    }
    return status_;
  }
  // True once a line starting with prefix has been written within the time.
  bool WaitForLine(const std::string& prefix, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    do {
      {
        const std::lock_guard lock(mutex_);
        if (text_.rfind(prefix, 0) == 0 || text_.find("\n" + prefix) != std::string::npos)
          return true;
      }
      std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < until);
    return false;
  }
  std::string Output() {
    const std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  static std::string NameOf(const std::string& change) {
    return change.substr(0, change.find('='));
  }
  void ReadOutput() {
    char buffer[4096];
    for (ssize_t n; (n = ::read(output_, buffer, sizeof buffer)) > 0;) {
      const std::lock_guard lock(mutex_);
      text_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int status_ = -1;
  int output_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::string text_;
};

// A link in /dev to the pair's slave: that is how the Setup dialog lists a virtual null-modem.
// Only root may make one; empty Path() otherwise.
class DevLink {
 public:
  explicit DevLink(const std::string& target) {
    static int count = 0;
    const std::string path =
        "/dev/ttyVESKAtest" + std::to_string(getpid()) + "x" + std::to_string(++count);
    if (symlink(target.c_str(), path.c_str()) == 0) path_ = path;
  }
  ~DevLink() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

bool Exclusive(int slaveFd) {
  int exclusive = 0;
  return ioctl(slaveFd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

std::string Installer(int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i)
    text += std::to_string(i * 10) + " REM LINE " + std::to_string(i) + " OF THE INSTALLER\r\n";
  return text;
}

std::vector<std::string> Offscreen(const std::string& port) {
  return {"QT_QPA_PLATFORM=offscreen", "LD_PRELOAD=" VESKA_DRIVER_PRELOAD,
          "VESKA_DRIVE_PORT=" + port};
}

class ProgramEnd : public testing::Test {
 protected:
  void SetUp() override {
    if (link.Path().empty())
      GTEST_SKIP()
          << "cannot make a link in /dev (not root): the Setup dialog would not list the device";
    device.StartRecording();
  }

  // The next run, after whatever ended the last one, opens the port and sends a whole program.
  void ExpectTheNextRunTransfers() {
    const std::size_t before = device.Received().size();
    const std::string program = Installer(3);
    dir.WriteFile("VESKA.BAS", program);
    Program next(VESKA_PROGRAM_PATH, Offscreen(link.Path()));
    const int status = next.WaitForEnd(20s);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << next.Output();
    device.WaitForBytes(before + program.size() + 1, 2s);
    EXPECT_EQ(device.Received().substr(before), program + "\x1A") << next.Output();
  }

  WorkingDirectory dir;
  PtyPair device;
  DevLink link{device.SlavePath()};
};

class EndSignal : public ProgramEnd, public testing::WithParamInterface<int> {};

// The signal comes while the device takes the program line by line: what arrived is whole lines,
// the start of the program, and nothing follows the program's end (no 0x1A); the exclusive mode
// is gone and the next run transfers.
TEST_P(EndSignal, StopsAtALineBoundaryReleasesThePortAndTheNextRunTransfers) {
  const std::string program = Installer(300);
  const std::string firstLines = program.substr(0, program.find("40 REM"));
  dir.WriteFile("VESKA.BAS", program);
  Program run(VESKA_PROGRAM_PATH, Offscreen(link.Path()));
  ASSERT_EQ(device.WaitForBytes(firstLines.size(), 20s).substr(0, firstLines.size()), firstLines)
      << run.Output();
  ASSERT_TRUE(Exclusive(device.SlaveFd()));
  kill(run.Pid(), GetParam());
  const int status = run.WaitForEnd(10s);
  ASSERT_NE(status, -1) << "still running after the signal\n" << run.Output();
  EXPECT_TRUE(WIFEXITED(status)) << "ended by the signal itself: " << status;
  EXPECT_EQ(WEXITSTATUS(status), 128 + GetParam());

  std::this_thread::sleep_for(300ms);  // anything still on its way arrives
  const std::string got = device.Received();
  EXPECT_GE(got.size(), firstLines.size());
  EXPECT_LT(got.size(), program.size());
  EXPECT_EQ(got, program.substr(0, got.size())) << "the start of the program";
  EXPECT_TRUE(got.size() >= 2 && got.compare(got.size() - 2, 2, "\r\n") == 0) << "whole lines only";
  EXPECT_EQ(got.find('\x1A'), std::string::npos);
  EXPECT_FALSE(Exclusive(device.SlaveFd()));
  ExpectTheNextRunTransfers();
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignal, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

// A transfer that failed after the opening leaves the port open behind its error box: the
// signal closes the box, then the port, and the program ends.
TEST_F(ProgramEnd, ASignalWithThePortLeftOpenByAFailedTransferReleasesIt) {
  // Claims UTF-8 by its mark, but is not: refused after the opening, before anything is sent.
  dir.WriteFile("VESKA.BAS",
                "\xEF\xBB\xBF"
                "10 PRINT \xFF\r\n");
  Program run(VESKA_PROGRAM_PATH, Offscreen(link.Path()));
  ASSERT_TRUE(run.WaitForLine("box ", 20s)) << run.Output();
  EXPECT_TRUE(Exclusive(device.SlaveFd())) << "the failed transfer left the port open";
  kill(run.Pid(), SIGTERM);
  const int status = run.WaitForEnd(10s);
  ASSERT_NE(status, -1) << "still running after the signal\n" << run.Output();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
  EXPECT_FALSE(Exclusive(device.SlaveFd()));
  EXPECT_EQ(device.Received(), "");
  ExpectTheNextRunTransfers();
}

// A virtual X server of the test's own; empty Display() when none could be started.
class XServer {
 public:
  XServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    std::vector<char*> argv{const_cast<char*>("Xvfb"),
                            const_cast<char*>("-displayfd"),
                            const_cast<char*>(fd.c_str()),
                            const_cast<char*>("-screen"),
                            const_cast<char*>("0"),
                            const_cast<char*>("1024x768x24"),
                            const_cast<char*>("-nolisten"),
                            const_cast<char*>("tcp"),
                            nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    pollfd ready{fds[0], POLLIN, 0};
    char number[16] = {};
    if (pid_ > 0 && poll(&ready, 1, 10000) == 1 && ::read(fds[0], number, sizeof number - 1) > 0)
      display_ = ":" + std::string(number, std::strcspn(number, "\n"));
    ::close(fds[0]);
  }
  ~XServer() { Kill(); }
  const std::string& Display() const { return display_; }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The X server goes away in the middle of a transfer: the toolkit ends the process on its own,
// and the port is still released on the way out.
TEST_F(ProgramEnd, ALostDisplayReleasesThePort) {
  XServer x;
  if (x.Display().empty()) GTEST_SKIP() << "no Xvfb";
  const std::string program = Installer(300);
  const std::string firstLines = program.substr(0, program.find("40 REM"));
  dir.WriteFile("VESKA.BAS", program);
  Program run(VESKA_PROGRAM_PATH,
              {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x.Display(), "LD_PRELOAD=" VESKA_DRIVER_PRELOAD,
               "VESKA_DRIVE_PORT=" + link.Path()});
  ASSERT_EQ(device.WaitForBytes(firstLines.size(), 20s).substr(0, firstLines.size()), firstLines)
      << run.Output();
  ASSERT_TRUE(Exclusive(device.SlaveFd()));
  x.Kill();
  const int status = run.WaitForEnd(10s);
  ASSERT_NE(status, -1) << "still running without its display\n" << run.Output();
  EXPECT_TRUE(WIFEXITED(status)) << "no crash on the way out: " << status << "\n" << run.Output();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(device.Received().find('\x1A'), std::string::npos);
  EXPECT_FALSE(Exclusive(device.SlaveFd())) << run.Output();
  ExpectTheNextRunTransfers();
}

// Without any display the program says so in one line and fails, instead of a core dump.
TEST(NoDisplay, OneLineAndANonZeroExit) {
  WorkingDirectory dir;
  Program run(VESKA_PROGRAM_PATH, {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"});
  const int status = run.WaitForEnd(10s);
  ASSERT_NE(status, -1);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal "
                                 << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_NE(WEXITSTATUS(status), 0);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(run.Output(), "no display reachable: set DISPLAY or QT_QPA_PLATFORM\n");
}

// A display named but not there, or a platform the toolkit does not have: the same line and the
// same status as with none, where the toolkit would abort with a core dump.
struct NamedDisplay {
  const char* name;
  std::vector<std::string> env;
};

// Test lists show the case's name, not the bytes of the struct.
void PrintTo(const NamedDisplay& display, std::ostream* out) { *out << display.name; }

class UnreachableDisplay : public testing::TestWithParam<NamedDisplay> {};

TEST_P(UnreachableDisplay, GivesTheOneLineAndStatus1) {
  WorkingDirectory dir;
  Program run(VESKA_PROGRAM_PATH, GetParam().env);
  const int status = run.WaitForEnd(20s);
  ASSERT_NE(status, -1);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal "
                                 << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n"
                                 << run.Output();
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(run.Output(), "no display reachable: set DISPLAY or QT_QPA_PLATFORM\n");
}

// No X server listens at display 4093 of this machine (no socket of that number is made by any
// test); the runtime folder of the Wayland case holds no socket.
INSTANTIATE_TEST_SUITE_P(
    Named, UnreachableDisplay,
    testing::Values(NamedDisplay{"XDisplayWithoutServer",
                                 {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY=:4093"}},
                    NamedDisplay{"GarbageDisplayName",
                                 {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY=garbage"}},
                    NamedDisplay{"WaylandDisplayAlone",
                                 {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY=wayland-4093",
                                  "XDG_RUNTIME_DIR=/nonexistent"}},
                    NamedDisplay{"UnknownPlatform",
                                 {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=bogus"}}),
    [](const testing::TestParamInfo<NamedDisplay>& info) { return std::string(info.param.name); });

}  // namespace
