// The real veskasend.exe, started as a user starts it, in a folder with an installer, driven
// from outside as a person would through its window: Config, the port behind which the far end
// listens, OK, Transfer; the far end records the bytes with their arrival times; the "Done."
// box is dismissed and Close ends the program with exit status 0.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "far_end.h"
#include "front_end_test_support.h"
#include "app/win32/resource_ids.h"
#include "window/main_window_layout.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The program, built beside this test program.
std::wstring ProgramPath() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return (std::filesystem::path(self).parent_path() / L"veskasend.exe").wstring();
}

// A process started here; ended if a test leaves it running.
class Program {
 public:
  Program(const std::wstring& path, const std::filesystem::path& folder) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring commandLine = L"\"" + path + L"\"";
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.wstring().c_str(), &startup, &info_))
      throw std::runtime_error("CreateProcess failed: " + std::to_string(GetLastError()));
  }
  ~Program() {
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT)
      TerminateProcess(info_.hProcess, 99);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  DWORD Id() const { return info_.dwProcessId; }
  // The exit status, or nothing if it has not ended within the time.
  std::optional<DWORD> WaitForExit(milliseconds limit) const {
    if (WaitForSingleObject(info_.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0)
      return std::nullopt;
    DWORD status = 0;
    GetExitCodeProcess(info_.hProcess, &status);
    return status;
  }

 private:
  PROCESS_INFORMATION info_{};
};

// The program's visible top-level window with this class and caption, once it appears.
HWND WaitForWindow(DWORD process, const wchar_t* className, const std::string& caption,
                   milliseconds limit) {
  struct Search {
    DWORD process;
    const wchar_t* className;
    std::string caption;
    HWND found;
  };
  const auto end = Clock::now() + limit;
  do {
    Search search{process, className, caption, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
          auto* s = reinterpret_cast<Search*>(data);
          DWORD owner = 0;
          GetWindowThreadProcessId(window, &owner);
          wchar_t name[64] = {};
          GetClassNameW(window, name, 64);
          if (owner == s->process && IsWindowVisible(window) &&
              std::wstring(name) == s->className && WindowText(window) == s->caption) {
            s->found = window;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    std::this_thread::sleep_for(milliseconds(50));
  } while (Clock::now() < end);
  return nullptr;
}

// The program's visible top-level windows as "class 'caption'", for a failure's message.
std::string DescribeWindows(DWORD process) {
  struct Listing {
    DWORD process;
    std::string text;
  } listing{process, ""};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* l = reinterpret_cast<Listing*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (owner == l->process && IsWindowVisible(window))
          l->text += Utf8FromWide(name) + " '" + WindowText(window) + "'; ";
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&listing));
  return listing.text.empty() ? "none" : listing.text;
}

bool WaitUntilGone(HWND window, milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (IsWindow(window) && IsWindowVisible(window)) {
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(milliseconds(50));
  }
  return true;
}

HWND Child(HWND parent, const wchar_t* className, const wchar_t* text) {
  return FindWindowExW(parent, nullptr, className, text);
}

// A static text of a message box.
bool HasText(HWND box, const std::string& text) {
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (WindowText(child) == text) return true;
  return false;
}

TEST(EndToEnd, TheProgramSendsTheInstallerThroughItsWindowAndEndsWithStatus0) {
  if (!FarEnd::Available()) GTEST_SKIP() << "no far end: run through scripts/test-windows.sh";
  FarEnd device;
  device.OpenLine();

  const std::vector<std::string> lines = {"10 PRINT \"VESKA\"", "20 REM line two", "30 END"};
  WorkingFolder folder({});
  {
    std::ofstream installer(folder.Path() / "VESKA.BAS", std::ios::binary);
    for (const std::string& line : lines) installer << line << "\r\n";
  }
  Program program(ProgramPath(), folder.Path());

  HWND main = WaitForWindow(program.Id(), L"VeskaSendWindow", main_window_layout::kCaption,
                            milliseconds(20000));
  ASSERT_NE(main, nullptr) << "the main window did not appear";
  EXPECT_NE(Child(main, L"Static", L"VESKA.BAS found."), nullptr);

  // Config: choose the far end's port, OK.
  PostMessageW(Child(main, L"Button", L"Config"), BM_CLICK, 0, 0);
  HWND setup = WaitForWindow(program.Id(), L"#32770", "Setup", milliseconds(10000));
  ASSERT_NE(setup, nullptr) << "the Setup dialog did not appear";
  HWND portList = GetDlgItem(setup, IDC_FIRST_LIST);
  const std::wstring port(FarEnd::PortName().begin(), FarEnd::PortName().end());
  const LRESULT entry = SendMessageW(portList, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(port.c_str()));
  ASSERT_NE(entry, CB_ERR) << "the Port list lacks " << FarEnd::PortName();
  SendMessageW(portList, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
  PostMessageW(setup, WM_COMMAND, MAKEWPARAM(IDC_FIRST_LIST, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(portList));
  PostMessageW(GetDlgItem(setup, IDOK), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitUntilGone(setup, milliseconds(10000)));

  // Transfer: every line with CR LF, a pause after each, then Ctrl-Z.
  PostMessageW(Child(main, L"Button", L"Transfer VESKA installer"), BM_CLICK, 0, 0);
  std::string expected;
  for (const std::string& line : lines) expected += line + "\r\n";
  expected += '\x1A';
  EXPECT_EQ(device.WaitForBytes(expected.size(), milliseconds(20000)), expected);

  HWND done = WaitForWindow(program.Id(), L"#32770", "veskasend", milliseconds(20000));
  ASSERT_NE(done, nullptr) << "no \"Done.\" box; the program shows: "
                           << DescribeWindows(program.Id());
  EXPECT_TRUE(HasText(done, "Done."));

  // The pauses: 96 ms after each line at 9600 baud, so the Ctrl-Z arrives at least three pauses
  // after the first line starts. The far end notes an arrival when it gets to read it, which on a
  // busy machine can be late by tens of milliseconds: a line noted late shortens the gap after it
  // as much as it lengthens the one before, so single gaps get only an upper bound, and the whole
  // span (which only the first line's lateness shortens) the lower one: one pause missing leaves
  // it near 240 ms.
  const std::vector<long long> lineStarts = device.LineStarts(expected);
  ASSERT_EQ(lineStarts.size(), lines.size() + 1);
  for (std::size_t i = 1; i < lineStarts.size(); ++i)
    EXPECT_LT(lineStarts[i] - lineStarts[i - 1], 3000) << "pause before piece " << i;
  EXPECT_GE(lineStarts.back() - lineStarts.front(), 3 * 96 - 30);

  PostMessageW(GetDlgItem(done, IDOK), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitUntilGone(done, milliseconds(10000)));
  PostMessageW(Child(main, L"Button", L"Close"), BM_CLICK, 0, 0);
  EXPECT_EQ(program.WaitForExit(milliseconds(20000)), std::optional<DWORD>(0));
}

}  // namespace
