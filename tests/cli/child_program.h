// The veskasend-cli program run as a child process, its output kept in files of a temporary
// folder, so a test sees the program as a script would: exit status, stdout, stderr.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class ChildProgram {
 public:
  // Starts the program with args in the working directory dir. Throws std::runtime_error when it
  // cannot be started. terminal: when given, a terminal's path that takes the program's stderr
  // (then with TERM=xterm), instead of a file. ignored: signals the program starts with ignored,
  // as under nohup.
  ChildProgram(const std::string& program, const std::vector<std::string>& args,
               const std::filesystem::path& dir, const std::string& terminal = {},
               const std::vector<int>& ignored = {});
  ~ChildProgram();  // a child still running is killed and reaped
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  // The exit status, or 128 + the signal that ended it; nullopt when it is still running after
  // limit (it is then left running).
  std::optional<int> Wait(std::chrono::milliseconds limit);
  void Signal(int signal) const;
  std::string Out() const;
  std::string Err() const;  // empty when stderr went to a terminal

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::filesystem::path outPath_, errPath_;
  bool errToTerminal_ = false;
};

// Runs the program to its end (at most limit) and returns the status, stdout and stderr.
struct ProgramResult {
  int status = -1;
  std::string out, err;
};
ProgramResult RunProgram(const std::vector<std::string>& args, const std::filesystem::path& dir,
                         std::chrono::milliseconds limit = std::chrono::seconds(30));

// The program under test (its build path, from the build system).
std::string CliProgramPath();

// A span of a run in whole milliseconds, as the tests compare them with their bounds.
inline std::chrono::milliseconds Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d);
}
