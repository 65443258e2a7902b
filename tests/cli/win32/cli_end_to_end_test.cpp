// The real veskasend-cli.exe, started as a script starts it, in a folder with an installer: the
// far end behind COM7 checks the bytes and the pause after each line, the exit status says the
// transfer went through, and --list-ports lists the ports the system registered, COM7 among
// them. The program's path is the test's first argument (a Linux path, which Wine reaches
// through drive Z:).
#include <gtest/gtest.h>

#include "serial/win32/win32_api.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "far_end.h"
#include "serial/port_list.h"

namespace {

using std::chrono::milliseconds;

std::string g_program;  // set by main

std::wstring ProgramPath() {
  std::string path = g_program;
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  std::replace(path.begin(), path.end(), '/', '\\');
  return WideFromUtf8(path);
}

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { Reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE* Out() { return &h_; }
  HANDLE get() const { return h_; }
  void Reset() {
    if (h_ && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

// Everything a pipe gives until the program has exited and what it wrote has been read, read on a
// thread of its own so that neither pipe can fill up and hold the program. Not until every
// writer has closed it: under Wine the program's first window starts the desktop's process,
// which keeps a copy of the program's handles.
class PipeReader {
 public:
  PipeReader(HANDLE read, HANDLE process)
      : read_(read), process_(process), thread_([this] { Read(); }) {}
  ~PipeReader() {
    if (thread_.joinable()) thread_.join();
  }
  std::string Text() {
    if (thread_.joinable()) thread_.join();
    return text_;
  }

 private:
  void Read() {
    char chunk[4096];
    for (;;) {
      const bool exited = WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
      DWORD available = 0;
      if (!PeekNamedPipe(read_, nullptr, 0, nullptr, &available, nullptr))
        return;  // every writer closed it
      if (available > 0) {
        DWORD n = 0;
        if (!ReadFile(read_, chunk, std::min<DWORD>(available, sizeof chunk), &n, nullptr)) return;
        text_.append(chunk, n);
      } else if (exited) {
        return;  // exited before this look, and nothing is left
      } else {
        WaitForSingleObject(process_, 10);
      }
    }
  }

  HANDLE read_;
  HANDLE process_;
  std::string text_;
  std::thread thread_;
};

struct ProgramRun {
  std::optional<DWORD> status;  // nothing: still running at the limit (then ended)
  std::string out, err;
};

// The program started with these arguments in `folder`, stdin empty, stdout and stderr captured.
class StartedProgram {
 public:
  StartedProgram(const std::vector<std::string>& arguments, const std::filesystem::path& folder) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    Handle outWrite, errWrite;
    if (!CreatePipe(outRead_.Out(), outWrite.Out(), &inherit, 0) ||
        !CreatePipe(errRead_.Out(), errWrite.Out(), &inherit, 0))
      throw std::runtime_error("CreatePipe failed");
    SetHandleInformation(outRead_.get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead_.get(), HANDLE_FLAG_INHERIT, 0);
    Handle nul(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, nullptr));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul.get();
    startup.hStdOutput = outWrite.get();
    startup.hStdError = errWrite.get();
    const std::wstring program = ProgramPath();
    std::wstring commandLine = L"\"" + program + L"\"";
    for (const std::string& argument : arguments)
      commandLine += L" \"" + WideFromUtf8(argument) + L"\"";
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        folder.wstring().c_str(), &startup, &info))
      throw std::runtime_error("CreateProcess failed: " + std::to_string(GetLastError()));
    process_ = std::make_unique<Handle>(info.hProcess);
    Handle thread(info.hThread);
    id_ = info.dwProcessId;
    // Only the child holds the write ends now: the readers see the end when it exits.
    outWrite.Reset();
    errWrite.Reset();
    out_ = std::make_unique<PipeReader>(outRead_.get(), process_->get());
    err_ = std::make_unique<PipeReader>(errRead_.get(), process_->get());
  }
  ~StartedProgram() {
    if (WaitForSingleObject(process_->get(), 0) != WAIT_OBJECT_0)
      TerminateProcess(process_->get(), 99);
  }
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  DWORD Id() const { return id_; }
  HANDLE Process() const { return process_->get(); }

  // Waits for the exit up to `limit` (then ends the program) and collects what it wrote.
  ProgramRun Finish(milliseconds limit) {
    ProgramRun run;
    if (WaitForSingleObject(process_->get(), static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0) {
      DWORD status = 0;
      GetExitCodeProcess(process_->get(), &status);
      run.status = status;
    } else {
      TerminateProcess(process_->get(), 99);
    }
    run.out = out_->Text();
    run.err = err_->Text();
    return run;
  }

 private:
  Handle outRead_, errRead_;
  std::unique_ptr<Handle> process_;
  DWORD id_ = 0;
  std::unique_ptr<PipeReader> out_, err_;
};

ProgramRun RunProgram(const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder, milliseconds limit) {
  StartedProgram program(arguments, folder);
  return program.Finish(limit);
}

// A fresh folder of the test's own, removed at the end.
class Folder {
 public:
  Folder() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    path_ = std::filesystem::path(temp) / ("veska-cli-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string Show(const ProgramRun& run) {
  return "status " + (run.status ? std::to_string(*run.status) : std::string("none (killed)")) +
         "\nstdout:\n" + run.out + "\nstderr:\n" + run.err;
}

TEST(CliEndToEnd, SendsTheInstallerToCom7AndExitsWith0) {
  if (!FarEnd::Available()) GTEST_SKIP() << "no far end: run through scripts/test-windows.sh";
  FarEnd device;
  device.OpenLine();
  const std::vector<std::string> lines = {"10 PRINT \"VESKA\"", "20 REM line two", "", "30 END"};
  Folder folder;
  {
    std::ofstream installer(folder.Path() / "VESKA.BAS", std::ios::binary);
    for (const std::string& line : lines) installer << line << "\r\n";
  }

  const ProgramRun run =
      RunProgram({"--port", FarEnd::PortName()}, folder.Path(), milliseconds(60000));
  std::string expected;
  for (const std::string& line : lines) expected += line + "\r\n";
  expected += '\x1A';
  EXPECT_EQ(device.WaitForBytes(expected.size() + 1, milliseconds(2000)), expected);
  ASSERT_EQ(run.status, std::optional<DWORD>(0)) << Show(run);
  // Not a console: no progress, only the result.
  EXPECT_EQ(Lines(run.out), std::vector<std::string>{"Done."}) << Show(run);
  EXPECT_EQ(run.err, "") << Show(run);

  // The pauses: 96 ms after each line at 9600 baud, so each line (and the Ctrl-Z) arrives at
  // least that long after the one before; generous bounds.
  const std::vector<long long> lineStarts = device.LineStarts(expected);
  ASSERT_EQ(lineStarts.size(), lines.size() + 1);
  for (std::size_t i = 1; i < lineStarts.size(); ++i) {
    const long long gap = lineStarts[i] - lineStarts[i - 1];
    EXPECT_GE(gap, 80) << "pause before piece " << i;
    EXPECT_LT(gap, 3000) << "pause before piece " << i;
  }
  std::cout << "[ transfer ] " << Show(run) << "\n";
}

// A file name the ANSI code page cannot carry (インストーラ.BAS under 1252), or carries in bytes
// that are not UTF-8 (VESKÄ.BAS), reaches the program whole: the program takes its command line in
// UTF-16. The code page is the one tests/win32_tests.cmake names.
TEST(CliNonAsciiName, SendsAnInstallerWhoseNameIsNotAscii) {
  if (!FarEnd::Available()) GTEST_SKIP() << "no far end: run through scripts/test-windows.sh";
  if (const char* acp = std::getenv("VESKA_EXPECT_ACP")) {
    ASSERT_EQ(GetACP(), std::stoul(acp));
  }
  std::cout << "[ ANSI code page ] " << GetACP() << "\n";
  const std::string names[] = {"VESK\xC3\x84.BAS",  // VESKÄ.BAS
                               "\xE3\x82\xA4\xE3\x83\xB3\xE3\x82\xB9\xE3\x83\x88\xE3\x83\xBC"
                               "\xE3\x83\xA9.BAS"};  // インストーラ.BAS
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    FarEnd device;
    device.OpenLine();
    Folder folder;
    const std::string program = "10 PRINT \"NAME\"\r\n20 END\r\n";
    {
      // The wide API: the C++ library's streams may take the name through the ANSI code page.
      const std::wstring path = folder.Path().wstring() + L"\\" + WideFromUtf8(name);
      Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
      DWORD written = 0;
      ASSERT_NE(file.get(), INVALID_HANDLE_VALUE)
          << "cannot create " << Utf8FromWide(path) << ": " << GetLastError();
      ASSERT_TRUE(WriteFile(file.get(), program.data(), static_cast<DWORD>(program.size()),
                            &written, nullptr));
    }
    const ProgramRun run =
        RunProgram({"--port", FarEnd::PortName(), name}, folder.Path(), milliseconds(60000));
    const std::string expected = program + "\x1A";
    EXPECT_EQ(device.WaitForBytes(expected.size() + 1, milliseconds(2000)), expected);
    EXPECT_EQ(run.status, std::optional<DWORD>(0)) << Show(run);
    EXPECT_EQ(Lines(run.out), std::vector<std::string>{"Done."}) << Show(run);
  }
}

// The hidden window through which the program with this process id is told that the session
// ends; null when it has none (within `limit`).
HWND SessionWindowOf(DWORD processId, milliseconds limit) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    for (HWND window = FindWindowExW(nullptr, nullptr, L"VeskaSendCliSession", nullptr); window;
         window = FindWindowExW(nullptr, window, L"VeskaSendCliSession", nullptr)) {
      DWORD owner = 0;
      GetWindowThreadProcessId(window, &owner);
      if (owner == processId) return window;
    }
    if (std::chrono::steady_clock::now() - start > limit) return nullptr;
    std::this_thread::sleep_for(milliseconds(50));
  }
}

// A log-off in the middle of a line, as Windows does it: WM_QUERYENDSESSION, WM_ENDSESSION, and
// once the program has answered, the end of its process. By then the program has ended the line
// it was sending (no half line left on the device for the next transfer to glue onto), sent no
// more lines and no Ctrl-Z, and answered within the 5 s Windows waits.
TEST(CliSessionEnd, ALogOffMidLineEndsTheLineBeforeTheProcessEnds) {
  if (!FarEnd::Available()) GTEST_SKIP() << "no far end: run through scripts/test-windows.sh";
  FarEnd device;
  device.OpenLine();
  const std::vector<std::string> lines = {"10 PRINT \"ONE ONE ONE\"", "20 PRINT \"TWO TWO TWO\"",
                                          "30 PRINT \"THREE THREE\"", "40 PRINT \"FOUR FOUR\"",
                                          "50 PRINT \"FIVE FIVE\"",   "60 END"};
  Folder folder;
  {
    std::ofstream installer(folder.Path() / "VESKA.BAS", std::ios::binary);
    for (const std::string& line : lines) installer << line << "\r\n";
  }
  // Each byte its own write, 30 ms apart: a line takes most of a second.
  StartedProgram program({"--port", FarEnd::PortName(), "--char-delay", "30"}, folder.Path());
  const std::string firstLine = lines[0] + "\r\n";
  EXPECT_EQ(
      device.WaitForBytes(firstLine.size() + 5, milliseconds(20000)).substr(0, firstLine.size()),
      firstLine);

  const HWND window = SessionWindowOf(program.Id(), milliseconds(3000));
  EXPECT_NE(window, nullptr) << "the program has no window to be told of the log-off";
  const auto start = std::chrono::steady_clock::now();
  if (window) {
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK,
                                  5000, &answer),
              0);
    EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
    EXPECT_NE(SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK, 10000,
                                  &answer),
              0);
  }
  const long long answeredMs =
      std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start).count();
  TerminateProcess(program.Process(), 1);
  const ProgramRun run = program.Finish(milliseconds(5000));
  EXPECT_LT(answeredMs, 5000);

  std::this_thread::sleep_for(milliseconds(300));
  const std::string received = device.Received();
  std::cout << "[ log-off ] answered in " << answeredMs << " ms; the device has " << received.size()
            << " bytes\n";
  ASSERT_GE(received.size(), firstLine.size());
  EXPECT_EQ(received.substr(received.size() - 2), "\r\n") << received;
  EXPECT_EQ(received.find('\x1A'), std::string::npos) << received;
  // Whole lines, the last of them perhaps cut short and ended.
  std::vector<std::string> got;
  for (std::size_t at = 0; at < received.size();) {
    const std::size_t end = received.find("\r\n", at);
    if (end == std::string::npos) break;
    got.push_back(received.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_LT(got.size(), lines.size()) << received;
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (i + 1 < got.size())
      EXPECT_EQ(got[i], lines[i]);
    else
      EXPECT_EQ(lines[i].substr(0, got[i].size()), got[i]);
  }
  std::cout << Show(run) << "\n";
}

// The ports the test script registered, and only the system's ports, in the window's order.
TEST(CliEndToEnd, ListPortsNamesTheRegisteredPortsCom7Among) {
  const std::vector<std::string> registered = FarEnd::RegisteredPorts();
  if (registered.empty())
    GTEST_SKIP() << "no registered ports: run through scripts/test-windows.sh";
  Folder folder;
  const ProgramRun run = RunProgram({"--list-ports"}, folder.Path(), milliseconds(30000));
  ASSERT_EQ(run.status, std::optional<DWORD>(0)) << Show(run);
  std::cout << "[ --list-ports ]\n" << run.out;

  std::vector<std::string> names;
  for (const std::string& line : Lines(run.out)) names.push_back(line.substr(0, line.find(' ')));
  // The same ports, in the same order, as the window's list.
  EXPECT_EQ(names, ListSerialPorts());
  EXPECT_NE(std::find(names.begin(), names.end(), FarEnd::PortName()), names.end()) << run.out;
  for (const std::string& port : registered)
    EXPECT_NE(std::find(names.begin(), names.end(), port), names.end()) << port << " missing:\n"
                                                                        << run.out;
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), PortNameLess));
}

TEST(CliEndToEnd, ListPortsAsJsonHasAnObjectForCom7) {
  if (FarEnd::RegisteredPorts().empty())
    GTEST_SKIP() << "no registered ports: run through scripts/test-windows.sh";
  Folder folder;
  const ProgramRun run = RunProgram({"--list-ports", "--json"}, folder.Path(), milliseconds(30000));
  ASSERT_EQ(run.status, std::optional<DWORD>(0)) << Show(run);
  std::cout << "[ --list-ports --json ]\n" << run.out;

  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 3u) << run.out;
  EXPECT_EQ(lines.front(), "[");
  EXPECT_EQ(lines.back(), "]");
  const std::string com7 = "  {\"name\": \"" + FarEnd::PortName() +
                           "\", \"driver\": null, \"usb_vendor_id\": null, "
                           "\"usb_product_id\": null, \"manufacturer\": null, \"product\": null, "
                           "\"serial_number\": null, \"friendly_name\": ";
  const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.rfind(com7, 0) == 0;
  });
  EXPECT_NE(found, lines.end()) << "no object for " << FarEnd::PortName() << ":\n" << run.out;
}

// ---- the device sets the pace (--wait-for, --echo) and its words are kept (--reply) ----

std::vector<std::string> SampleProgram(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i)
    lines.push_back(std::to_string(i * 10) + " PRINT \"LINE " + std::to_string(i) +
                    " OF THE PROGRAM\"");
  return lines;
}

void WriteInstaller(const Folder& folder, const std::vector<std::string>& lines) {
  std::ofstream installer(folder.Path() / "VESKA.BAS", std::ios::binary);
  for (const std::string& line : lines) installer << line << "\r\n";
}

// The slow machine needs 40 ms to store a line and drops what comes meanwhile: a pause of 5 ms
// loses characters, its prompt or its echo lose none.
TEST(CliEndToEnd, TheSlowMachineLosesNothingWhenItsPromptOrEchoSetsThePace) {
  if (!FarEnd::Available()) GTEST_SKIP() << "no far end: run through scripts/test-windows.sh";
  FarEnd device;
  const std::vector<std::string> program = SampleProgram(6);
  Folder folder;
  WriteInstaller(folder, program);
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{"--line-delay", "5"}, true},
      {{"--wait-for", "> "}, false},
      {{"--echo"}, false},
  };
  for (const auto& [options, loses] : cases) {
    device.OpenSlowMachine(milliseconds(40), true, "> ");
    std::vector<std::string> arguments = {"--port", FarEnd::PortName(), "--baud", "115200", "-q"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const ProgramRun run = RunProgram(arguments, folder.Path(), milliseconds(60000));
    ASSERT_EQ(run.status, std::optional<DWORD>(0)) << options[0] << "\n" << Show(run);
    std::this_thread::sleep_for(milliseconds(300));  // the last line's storing
    if (loses) {
      EXPECT_GT(device.Dropped(), 0u) << options[0];
      EXPECT_NE(device.Stored(), program) << options[0];
    } else {
      EXPECT_EQ(device.Dropped(), 0u) << options[0];
      EXPECT_EQ(device.Stored(), program) << options[0];
    }
  }
}

// Devices that do not answer as asked: the transfer stops after the line, naming it, with the
// status of a failed write, and nothing more goes out.
TEST(CliEndToEnd, ADeviceThatDoesNotAnswerAsAskedStopsWithStatus74) {
  if (!FarEnd::Available()) GTEST_SKIP() << "no far end: run through scripts/test-windows.sh";
  FarEnd device;
  const std::vector<std::string> program = SampleProgram(4);
  Folder folder;
  WriteInstaller(folder, program);
  struct Case {
    bool echo;
    std::string prompt;
    std::size_t loseColumn;
    std::vector<std::string> options;
    std::string message;
    std::size_t linesSent;
  };
  const Case cases[] = {
      {true, "> ", 6, {"--echo"}, "line 3, column 6: sent 'I', device echoed 'N'", 3},
      {false,
       "",
       0,
       {"--wait-for", "Ok\\r\\n", "--reply-timeout", "500"},
       "line 1: the device sent no prompt 'Ok\\r\\n' within 500 ms; it sent nothing.",
       1},
      {false,
       "\xfe#?\r\n",
       0,
       {"--wait-for", ">", "--reply-timeout", "500"},
       "line 1: the device sent no prompt '>' within 500 ms; it sent last: '\\xFE#?\\r\\n'",
       1},
      {false,
       "\x01?\r\n",
       0,
       {"--wait-for", ">", "--reply-timeout", "500"},
       "line 1: the device sent no prompt '>' within 500 ms; it sent last: '\\x01?\\r\\n'",
       1},
      {false,
       "\r\nRE",
       0,
       {"--wait-for", "READY", "--reply-timeout", "500"},
       "line 1: the device sent no prompt 'READY' within 500 ms; it sent last: '\\r\\nRE'",
       1},
  };
  for (const Case& c : cases) {
    device.OpenSlowMachine(milliseconds(5), c.echo, c.prompt, c.loseColumn ? 3 : 0, c.loseColumn);
    std::vector<std::string> arguments = {"--port", FarEnd::PortName(), "--baud", "115200", "-q"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ProgramRun run = RunProgram(arguments, folder.Path(), milliseconds(60000));
    EXPECT_EQ(run.status, std::optional<DWORD>(74)) << Show(run);
    EXPECT_EQ(Lines(run.err),
              std::vector<std::string>{"veskasend-cli: " + FarEnd::PortName() + ": " + c.message})
        << Show(run);
    std::string sent;
    for (std::size_t i = 0; i < c.linesSent; ++i) sent += program[i] + "\r\n";
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_EQ(device.Received(), sent) << c.message;
  }
}

// The reply file holds every byte the device sent, its words after the 0x1A included.
TEST(CliEndToEnd, TheReplyFileKeepsEverythingTheDeviceSaid) {
  if (!FarEnd::Available()) GTEST_SKIP() << "no far end: run through scripts/test-windows.sh";
  FarEnd device;
  const std::vector<std::string> program = SampleProgram(3);
  Folder folder;
  WriteInstaller(folder, program);
  device.OpenSlowMachine(milliseconds(5), true, "> ", 0, 0, "Syntax error in 20\r\n");
  const ProgramRun run = RunProgram({"--port", FarEnd::PortName(), "--baud", "115200", "--wait-for",
                                     "> ", "--reply", "reply.txt", "--reply-after", "800"},
                                    folder.Path(), milliseconds(60000));
  ASSERT_EQ(run.status, std::optional<DWORD>(0)) << Show(run);
  EXPECT_EQ(Lines(run.out), std::vector<std::string>{"Done."}) << Show(run);
  std::string expected;
  for (const std::string& line : program) expected += line + "\r\n> ";
  expected += "Syntax error in 20\r\n";
  std::ifstream reply(folder.Path() / "reply.txt", std::ios::binary);
  std::ostringstream kept;
  kept << reply.rdbuf();
  EXPECT_EQ(kept.str(), expected);
}

// Bywater BASIC behind COM7: its prompt paces a real program, which it then lists as written.
TEST(CliEndToEnd, TheBasicInterpretersPromptPacesARealProgram) {
  if (!FarEnd::Available()) GTEST_SKIP() << "no far end: run through scripts/test-windows.sh";
  FarEnd device;
  device.OpenBasic();
  const std::vector<std::string> program = {"10 REM COUNTDOWN", "20 FOR I = 3 TO 1 STEP -1",
                                            "30 PRINT I;", "40 NEXT I", "50 PRINT \"LIFT OFF\""};
  Folder folder;
  WriteInstaller(folder, program);
  for (int i = 0; i < 100 && device.BasicOutput().find("bwBASIC: ") == std::string::npos; ++i)
    std::this_thread::sleep_for(milliseconds(100));
  const ProgramRun run = RunProgram({"--port", FarEnd::PortName(), "--wait-for", "bwBASIC: ", "-q"},
                                    folder.Path(), milliseconds(60000));
  ASSERT_EQ(run.status, std::optional<DWORD>(0)) << Show(run);
  const std::size_t before = device.BasicOutput().size();
  device.TypeToBasic("RUN");
  std::string output;
  for (int i = 0; i < 100; ++i) {
    output = device.BasicOutput().substr(before);
    if (output.find("LIFT OFF") != std::string::npos) break;
    std::this_thread::sleep_for(milliseconds(100));
  }
  EXPECT_NE(output.find(" 3 2 1LIFT OFF"), std::string::npos) << output;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <path of veskasend-cli.exe>\n", argv[0]);
    return 2;
  }
  g_program = argv[1];
  return RUN_ALL_TESTS();
}
