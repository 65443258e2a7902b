// Reading the installer file on Windows: what cannot be an installer (a device, a pipe, a
// directory, a huge file) is refused at once with the file error, and a disk file is read whole.
#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <utility>

#include "serial/win32/win32_api.h"
#include "transfer/installer/installer_file.h"
#include "transfer/errors/transfer_errors.h"

namespace {

using Clock = std::chrono::steady_clock;

// A fresh directory for the test's files, removed with them at the end.
class TempFolder {
 public:
  TempFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    path_ = std::wstring(base) + L"veska-installer-" + std::to_wstring(GetCurrentProcessId()) +
            L"-" + std::to_wstring(GetTickCount64());
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~TempFolder() {
    DeleteFileW(File(L"VESKA.BAS").c_str());
    RemoveDirectoryW(File(L"VESKA.BAS").c_str());
    RemoveDirectoryW(path_.c_str());
  }
  std::wstring File(const wchar_t* name) const { return path_ + L"\\" + name; }

 private:
  std::wstring path_;
};

// A file of the given size that holds no data (sparse where the file system can).
bool MakeFileOfSize(const std::wstring& path, LONGLONG size) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD ignored = 0;
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  LARGE_INTEGER end{};
  end.QuadPart = size;
  const bool ok = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
  CloseHandle(file);
  return ok;
}

// What stands under the installer's name, and a handle that keeps it there until this goes.
struct Made {
  explicit Made(std::string n, HANDLE k = INVALID_HANDLE_VALUE) : name(std::move(n)), keep(k) {}
  ~Made() {
    if (keep != INVALID_HANDLE_VALUE) CloseHandle(keep);
  }
  Made(const Made&) = delete;
  Made& operator=(const Made&) = delete;
  std::string name;
  HANDLE keep;
};

Made NulDevice(const TempFolder&) { return Made("NUL"); }
// No one ever writes into it: reading it would wait for ever.
Made NamedPipe(const TempFolder&) {
  const std::wstring pipe =
      L"\\\\.\\pipe\\veska-installer-" + std::to_wstring(GetCurrentProcessId());
  HANDLE server = CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 4096,
                                   4096, 0, nullptr);
  EXPECT_NE(server, INVALID_HANDLE_VALUE);
  return Made(Utf8FromWide(pipe), server);
}
Made Directory(const TempFolder& folder) {
  EXPECT_TRUE(CreateDirectoryW(folder.File(L"VESKA.BAS").c_str(), nullptr));
  return Made(Utf8FromWide(folder.File(L"VESKA.BAS")));
}
Made Sparse100GiB(const TempFolder& folder) {
  EXPECT_TRUE(MakeFileOfSize(folder.File(L"VESKA.BAS"), 100ll << 30));
  return Made(Utf8FromWide(folder.File(L"VESKA.BAS")));
}
Made JustOverTheLimit(const TempFolder& folder) {
  EXPECT_TRUE(
      MakeFileOfSize(folder.File(L"VESKA.BAS"), static_cast<LONGLONG>(kInstallerSizeLimit) + 1));
  return Made(Utf8FromWide(folder.File(L"VESKA.BAS")));
}

struct RefusedCase {
  const char* name;
  Made (*make)(const TempFolder&);
  EInstallerFile::Kind kind;
  int systemCode;  // for Kind::System
};
// Names the case in test listings (ctest takes them from there).
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedInstaller : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedInstaller, IsAFileErrorAtOnce) {
  const RefusedCase& c = GetParam();
  TempFolder folder;
  const Made made = c.make(folder);
  const auto start = Clock::now();
  try {
    ReadInstallerFile(made.name);
    ADD_FAILURE() << "read " << made.name;
  } catch (const EInstallerFile& e) {
    EXPECT_EQ(e.What(), c.kind) << e.what();
    if (c.kind == EInstallerFile::Kind::System) {
      EXPECT_EQ(e.SystemCode(), c.systemCode);
    }
    EXPECT_EQ(std::string(e.what()).rfind("ファイル " + e.Path() + " は開けません。 ", 0), 0u)
        << e.what();
  }
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RefusedInstaller,
    ::testing::Values(
        RefusedCase{"NulDevice", NulDevice, EInstallerFile::Kind::NotRegularFile, 0},
        RefusedCase{"NamedPipe", NamedPipe, EInstallerFile::Kind::NotRegularFile, 0},
        RefusedCase{"Directory", Directory, EInstallerFile::Kind::System, ERROR_ACCESS_DENIED},
        RefusedCase{"Sparse100GiB", Sparse100GiB, EInstallerFile::Kind::TooLarge, 0},
        RefusedCase{"JustOverTheLimit", JustOverTheLimit, EInstallerFile::Kind::TooLarge, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Win32InstallerFile, ADiskFileIsReadWhole) {
  TempFolder folder;
  const std::wstring file = folder.File(L"VESKA.BAS");
  const std::string content = "10 PRINT 1\r\n20 END\r\n";
  HANDLE out = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(out, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(out, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseHandle(out);
  EXPECT_EQ(ReadInstallerFile(Utf8FromWide(file)), content);
}

}  // namespace
