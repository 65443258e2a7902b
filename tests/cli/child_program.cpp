/*
 * Forks and execs a program with its stdout, and stderr unless a terminal takes it, sent to files
 * in the given directory. The parent then polls for the exit and reads those files back by path.
 * The stored status doubles as the mark that the child has been reaped: once it is set, waiting
 * returns at once and no signal goes to the pid. RunProgram chains these steps for one complete
 * run.
 */
#include "child_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

ChildProgram::ChildProgram(const std::string& program, const std::vector<std::string>& args,
                           const std::filesystem::path& dir, const std::string& terminal,
                           const std::vector<int>& ignored)
    : outPath_(dir / ".cli-stdout"),
      errPath_(terminal.empty() ? dir / ".cli-stderr" : std::filesystem::path(terminal)) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  // These pointers refer into the strings of argv, so argv must not change from here until exec.
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  // Built before the fork because allocating memory is not async-signal-safe in the child.
  const std::string dirText = dir.string(), out = outPath_.string(), err = errPath_.string();
  // The environment as it is, with TERM set when stderr is a terminal.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (terminal.empty() || std::string_view(*e).substr(0, 5) != "TERM=") env.emplace_back(*e);
  if (!terminal.empty()) env.emplace_back("TERM=xterm");
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  errToTerminal_ = !terminal.empty();
  const int errFlags = terminal.empty() ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY | O_NOCTTY;

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // The child: only async-signal-safe calls until exec.
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(err.c_str(), errFlags, 0600);
    const int null = open("/dev/null", O_RDONLY);
    // The opens come before chdir, so relative output paths resolve against the parent's
    // directory. A failure here reaches the caller as exit status 127, not as an exception.
    if (o < 0 || e < 0 || null < 0 || chdir(dirText.c_str()) != 0) _exit(127);
    dup2(null, 0);
    dup2(o, 1);
    dup2(e, 2);
    // Unblock what the test process may have blocked: the program is to see its signals.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Ignored signals stay ignored across exec, whereas handlers would be reset.
    for (int signal : ignored) ::signal(signal, SIG_IGN);
    execve(pointers[0], pointers.data(), envp.data());
    _exit(127);
  }
}

ChildProgram::~ChildProgram() {
  // After reaping, the system may give the pid to another process, so it must not be killed then.
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::optional<int> ChildProgram::Wait(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!status_) {
    int raw = 0;
    const pid_t r = waitpid(pid_, &raw, WNOHANG);
    if (r == pid_) {
      // A child ended by SIGINT (2) gives 130.
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      break;
    }
    // Checked after the poll, so even a zero limit looks once.
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status_;
}

void ChildProgram::Signal(int signal) const {
  if (pid_ > 0 && !status_) kill(pid_, signal);
}

std::string ChildProgram::Out() const { return ReadAll(outPath_); }
std::string ChildProgram::Err() const { return errToTerminal_ ? std::string() : ReadAll(errPath_); }

ProgramResult RunProgram(const std::vector<std::string>& args, const std::filesystem::path& dir,
                         std::chrono::milliseconds limit) {
  ChildProgram child(CliProgramPath(), args, dir);
  ProgramResult result;
  const std::optional<int> status = child.Wait(limit);
  // -1 means the limit passed; the child is then killed when it goes out of scope, after its
  // output so far is read.
  result.status = status ? *status : -1;
  result.out = child.Out();
  result.err = child.Err();
  return result;
}

std::string CliProgramPath() { return VESKA_CLI_PROGRAM; }
