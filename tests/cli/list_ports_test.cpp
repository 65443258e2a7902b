// The real veskasend-cli --list-ports on this machine, with a link in /dev/shm to a pseudo-terminal
// of the test's own: the link is listed with the terminal it leads to, for people and as JSON.
// The listing reads sysfs and links only; it opens no port (the machine's ttyS0 may be its
// console).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "pty_pair.h"

namespace fs = std::filesystem;

namespace {

struct ProgramRun {
  int status = -1;
  std::string out;
};

// Runs the program with these arguments, stdout captured, stderr left to the test's.
ProgramRun RunProgram(const std::vector<std::string>& arguments) {
  std::string command = "'" VESKA_CLI_PROGRAM "'";
  for (const std::string& argument : arguments) command += " '" + argument + "'";
  ProgramRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char chunk[4096];
  for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) run.out.append(chunk, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A link in /dev/shm to a fresh pseudo-terminal, as socat's link=... makes one.
class PseudoTerminalLink : public ::testing::Test {
 protected:
  void SetUp() override {
    link_ = fs::path("/dev/shm") / ("ttyVeskaList" + std::to_string(getpid()));
    std::error_code ec;
    fs::create_symlink(pty_.SlavePath(), link_, ec);
    if (ec) GTEST_SKIP() << "cannot make a link in /dev/shm: " << ec.message();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove(link_, ec);
  }

  PtyPair pty_;
  fs::path link_;
};

TEST_F(PseudoTerminalLink, IsListedWithItsTerminal) {
  const ProgramRun run = RunProgram({"--list-ports"});
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string expected = link_.string() + "  pseudo-terminal " + pty_.SlavePath();
  bool found = false;
  for (const std::string& line : Lines(run.out)) {
    if (line.rfind(link_.string() + " ", 0) != 0) continue;
    // The names are padded to the longest one: the details follow after the padding.
    const std::string details = line.substr(line.find_first_not_of(' ', link_.string().size()));
    EXPECT_EQ(details, "pseudo-terminal " + pty_.SlavePath()) << line;
    found = true;
  }
  EXPECT_TRUE(found) << link_ << " is not listed:\n" << run.out;
}

TEST_F(PseudoTerminalLink, IsAnObjectOfTheJsonArray) {
  const ProgramRun run = RunProgram({"--list-ports", "--json"});
  ASSERT_EQ(run.status, 0) << run.out;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 3u) << run.out;
  EXPECT_EQ(lines.front(), "[");
  EXPECT_EQ(lines.back(), "]");
  const std::string object =
      "{\"name\": \"" + link_.string() +
      "\", \"driver\": null, \"usb_vendor_id\": null, \"usb_product_id\": null, \"manufacturer\": null, "
      "\"product\": null, \"serial_number\": null, \"friendly_name\": null, \"link_target\": \"" +
      pty_.SlavePath() + "\"}";
  int found = 0;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    // Every object but the last ends with a comma.
    EXPECT_EQ(lines[i].back() == ',', i + 2 < lines.size()) << lines[i];
    if (lines[i] == "  " + object + "," || lines[i] == "  " + object) ++found;
  }
  EXPECT_EQ(found, 1) << run.out;
}

// With no port at all the listing is empty and a line on stderr says so; that is no failure. The
// program runs in a mount namespace of its own where sysfs shows no tty and /dev is empty
// (unshare needs root, as the test command runs; without it the case cannot be made here).
TEST(NoPorts, ListingSaysSoOnStderrAndSucceeds) {
  const fs::path errors =
      fs::temp_directory_path() / ("veska-list-errors-" + std::to_string(getpid()));
  struct Remove {
    fs::path path;
    ~Remove() {
      std::error_code ec;
      fs::remove(path, ec);
    }
  } remove{errors};
  if (std::system("unshare --mount --propagation private true 2>/dev/null") != 0)
    GTEST_SKIP() << "no mount namespace for this user: cannot hide the machine's ports";
  struct Case {
    std::vector<std::string> arguments;
    std::string out;
  };
  for (const Case& c : {Case{{"--list-ports"}, ""}, Case{{"--list-ports", "--json"}, "[]\n"}}) {
    std::vector<std::string> arguments = {
        "--mount",
        "--propagation",
        "private",
        "sh",
        "-c",
        "mount -t tmpfs none /sys/class/tty && mount -t tmpfs none /dev && "
        "exec \"$0\" \"$@\" 2>\"$VESKA_ERRORS\"",
        VESKA_CLI_PROGRAM};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    setenv("VESKA_ERRORS", errors.c_str(), 1);
    std::string command = "unshare";
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char chunk[4096];
    for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
    const int status = pclose(pipe);
    unsetenv("VESKA_ERRORS");
    std::ifstream errorFile(errors);
    const std::string err((std::istreambuf_iterator<char>(errorFile)),
                          std::istreambuf_iterator<char>());
    SCOPED_TRACE(c.arguments.back());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << err;
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(err, "veskasend-cli: no serial ports found\n");
  }
}

}  // namespace
