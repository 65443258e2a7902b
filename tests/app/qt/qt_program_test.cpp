// The real program as a process: what its command line does to it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "app_test_support.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// Starts the program with the given arguments in the current directory (offscreen, as the test
// runner's environment says); returns its pid, or -1.
pid_t StartProgram(std::vector<const char*> arguments) {
  std::vector<char*> argv{const_cast<char*>(VESKA_PROGRAM_PATH)};
  for (const char* a : arguments) argv.push_back(const_cast<char*>(a));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, VESKA_PROGRAM_PATH, nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// True when the process has ended within the time; its wait status in status.
bool EndsWithin(pid_t pid, std::chrono::milliseconds limit, int& status) {
  const auto until = std::chrono::steady_clock::now() + limit;
  do {
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(20ms);
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

// The toolkit's own options are not taken from the command line: a platform that does not exist
// would stop the program at once (the toolkit aborts), so it must still be running, idle with
// its window, until it is ended from outside.
TEST(ProgramEntry, ToolkitOptionsOnTheCommandLineAreNotRead) {
  WorkingDirectory dir;
  const pid_t pid = StartProgram({"-platform", "veska-no-such-platform", "-reverse"});
  ASSERT_GT(pid, 0);
  int status = 0;
  const bool ended = EndsWithin(pid, 3000ms, status);
  if (!ended) {
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
  }
  EXPECT_FALSE(ended) << "the program ended by itself, wait status " << status;
}

}  // namespace
