// Reading the installer file, and the error when it cannot be read.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "temp_dir.h"
#include "transfer/installer/installer_file.h"
#include "transfer/installer/installer_wire.h"
#include "transfer/errors/posix/locale_text.h"
#include "transfer/errors/system_error_text.h"
#include "transfer/errors/transfer_errors.h"

// The sanitizers' allocators end the program when memory runs out instead of throwing.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VESKA_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VESKA_SANITIZED_ALLOCATOR 1
#endif
#endif

namespace {

using namespace std::string_literals;

// Runs what in a child process and returns what it wrote to its pipe; empty when the child
// did not end normally.
template <class F>
std::string InChild(F&& what) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  const pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) {
    ::close(pipeFds[0]);
    const std::string report = what();
    (void)!::write(pipeFds[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string report;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? report : std::string();
}

// The address space the process has mapped now, in bytes (unused where a sanitizer allocates).
[[maybe_unused]] std::uint64_t MappedBytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

struct TrimCase {
  const char* raw;
  const char* trimmed;
};

class TrimTable : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimTable, DropsTrailingBlanksControlsAndPeriods) {
  EXPECT_EQ(TrimSystemText(GetParam().raw), GetParam().trimmed);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TrimTable,
    testing::Values(TrimCase{"No such file or directory", "No such file or directory"},
                    TrimCase{"The system cannot find the file specified.\r\n",
                             "The system cannot find the file specified"},
                    TrimCase{"Access is denied. \t.. \n", "Access is denied"},
                    TrimCase{"v1.2 failed", "v1.2 failed"},
                    TrimCase{"  inner  blanks stay", "  inner  blanks stay"},
                    TrimCase{"ends in a bell\a\x7F", "ends in a bell"},
                    TrimCase{"ファイルが見つかりません。", "ファイルが見つかりません。"},
                    TrimCase{". \r\n", ""}, TrimCase{"", ""}),
    [](const testing::TestParamInfo<TrimCase>& info) {
      // The case's place, and the raw text's first letters and digits (ASCII only).
      std::string name = "Case" + std::to_string(info.index) + "_";
      for (const char* p = info.param.raw; *p && name.size() < 30; ++p)
        if (static_cast<unsigned char>(*p) < 0x80 && std::isalnum(static_cast<unsigned char>(*p)))
          name += *p;
      return name;
    });

TEST(SystemErrorText, IsTheSystemsOwnText) {
  EXPECT_EQ(SystemErrorText(ENOENT), std::strerror(ENOENT));
  EXPECT_FALSE(SystemErrorText(EACCES).empty());
}

struct LocaleTextCase {
  const char* name;
  const char* codeset;
  std::string text;
  std::string utf8;
};

class LocaleTextTable : public testing::TestWithParam<LocaleTextCase> {};

TEST_P(LocaleTextTable, ComesOutAsUtf8) {
  EXPECT_EQ(LocaleTextToUtf8(GetParam().text, GetParam().codeset), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Codesets, LocaleTextTable,
    testing::Values(
        // "そのようなファイル" in EUC-JP, and in Shift_JIS
        LocaleTextCase{"EucJp", "EUC-JP",
                       "\xA4\xBD\xA4\xCE\xA4\xE8\xA4\xA6\xA4\xCA\xA5\xD5\xA5\xA1\xA5\xA4\xA5\xEB",
                       "そのようなファイル"},
        LocaleTextCase{"ShiftJis", "SHIFT_JIS", "\x83\x74\x83\x40\x83\x43\x83\x8B", "ファイル"},
        LocaleTextCase{"Latin1", "ISO-8859-1", "Op\xE9ration non permise", "Opération non permise"},
        LocaleTextCase{"AlreadyUtf8", "UTF-8", "Opération non permise", "Opération non permise"},
        LocaleTextCase{"Ascii", "ANSI_X3.4-1968", "No such file or directory",
                       "No such file or directory"},
        LocaleTextCase{"UnknownCodeset", "VESKA-NO-SUCH-SET", "caf\xE9", "caf\xE9"},
        LocaleTextCase{"InvalidInItsCodeset", "EUC-JP", "\xA4", "\xA4"}),
    [](const testing::TestParamInfo<LocaleTextCase>& info) {
      return std::string(info.param.name);
    });

// In a locale whose character set is not UTF-8 the system's text comes in that set; the error
// box needs UTF-8. The locale is made for the test with localedef into a directory of its own,
// in a child process, so this process's locale stays as it is.
TEST(SystemErrorText, InAJapaneseEucLocaleIsConvertedToUtf8) {
  TempWorkingDir dir;
  const std::string made = "localedef -i ja_JP -f EUC-JP " + (dir.Path() / "ja_JP.eucJP").string() +
                           " >/dev/null 2>&1 && localedef -i ja_JP -f UTF-8 " +
                           (dir.Path() / "ja_JP.UTF-8").string() + " >/dev/null 2>&1";
  if (std::system(made.c_str()) != 0)
    GTEST_SKIP() << "cannot make the ja_JP locales (Debian package locales missing?)";
  ::setenv("LOCPATH", dir.Path().c_str(), 1);
  const auto textIn = [](const char* locale) {
    return InChild([locale] {
      if (!std::setlocale(LC_ALL, locale)) return std::string("no locale");
      return SystemErrorText(ENOENT);
    });
  };
  const std::string fromEuc = textIn("ja_JP.eucJP");
  const std::string fromUtf8 = textIn("ja_JP.UTF-8");
  ::unsetenv("LOCPATH");
  ASSERT_NE(fromUtf8, "no locale");
  if (fromUtf8 == std::strerror(ENOENT))
    GTEST_SKIP() << "no Japanese messages of the C library (libc-l10n)";
  EXPECT_EQ(fromEuc, fromUtf8);
  EXPECT_NE(fromEuc.find("ファイル"), std::string::npos) << fromEuc;
}

class InstallerFileTest : public testing::Test {
 protected:
  // The error that reading name raises, or nothing.
  static std::string ReadError(const std::string& name, int& code) {
    try {
      ReadInstallerFile(name);
    } catch (const EInstallerFile& e) {
      code = e.SystemCode();
      EXPECT_EQ(e.Path(), FullPath(name));
      return e.what();
    }
    return {};
  }
  static std::string Expected(const std::filesystem::path& full, int code) {
    return "ファイル " + full.string() + " は開けません。 " +
           TrimSystemText(SystemErrorText(code)) + " ";
  }

  TempWorkingDir dir_;
};

TEST_F(InstallerFileTest, ReadsTheWholeFileByteForByte) {
  std::string content;
  for (int i = 0; i < 200000; ++i) content += static_cast<char>(i * 7);
  dir_.Write("VESKA.BAS", content);
  EXPECT_EQ(ReadInstallerFile("VESKA.BAS"), content);
  dir_.Write("VESKAC.BAS", "");
  EXPECT_EQ(ReadInstallerFile("VESKAC.BAS"), "");
}

TEST_F(InstallerFileTest, MissingFileNamesItsFullPath) {
  int code = 0;
  const std::string message = ReadError("VESKAC.BAS", code);
  EXPECT_EQ(code, ENOENT);
  EXPECT_EQ(message, Expected(dir_.Path() / "VESKAC.BAS", ENOENT));
  EXPECT_EQ(message, "ファイル " + (dir_.Path() / "VESKAC.BAS").string() +
                         " は開けません。 No such file or directory ");
}

// The program's working directory is deleted while it runs: the error still names the full
// path it used, not a bare file name.
TEST_F(InstallerFileTest, WithTheWorkingDirectoryDeletedTheErrorStillNamesTheFullPath) {
  const std::filesystem::path gone = dir_.Path() / "gone";
  std::filesystem::create_directory(gone);
  std::filesystem::current_path(gone);
  std::filesystem::remove(gone);
  int code = 0;
  const std::string message = ReadError("VESKA.BAS", code);
  std::filesystem::current_path(dir_.Path());
  EXPECT_EQ(code, ENOENT);
  EXPECT_EQ(message, Expected(gone / "VESKA.BAS", ENOENT));
}

TEST_F(InstallerFileTest, DirectoryCannotBeRead) {
  std::filesystem::create_directory(dir_.Path() / "VESKA.BAS");
  int code = 0;
  const std::string message = ReadError("VESKA.BAS", code);
  EXPECT_EQ(code, EISDIR);
  EXPECT_EQ(message, Expected(dir_.Path() / "VESKA.BAS", EISDIR));
}

TEST_F(InstallerFileTest, EmptyNameIsAFileError) {
  int code = 0;
  EXPECT_FALSE(ReadError("", code).empty());
  EXPECT_EQ(code, ENOENT);
}

// Root reads everything, so the check runs in a child that has given up root first.
TEST_F(InstallerFileTest, UnreadableFileNamesItsFullPath) {
  dir_.Write("VESKA.BAS", "10 END\r\n");
  ASSERT_EQ(::chmod("VESKA.BAS", 0), 0);
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0755), 0);
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeFds[0]);
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    std::string report;
    try {
      ReadInstallerFile("VESKA.BAS");
      report = "read";
    } catch (const EInstallerFile& e) {
      report = std::to_string(e.SystemCode()) + "|" + e.what();
    }
    (void)!::write(pipeFds[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string report;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "could not drop privileges";
  EXPECT_EQ(report, std::to_string(EACCES) + "|" + Expected(dir_.Path() / "VESKA.BAS", EACCES));
}

// The limit itself is still an installer's size; one byte more is refused (the transfer tests
// show that).
TEST_F(InstallerFileTest, AFileOfTheLimitsSizeIsRead) {
  dir_.Write("VESKA.BAS", "");
  ASSERT_EQ(::truncate("VESKA.BAS", static_cast<off_t>(kInstallerSizeLimit)), 0);
  EXPECT_EQ(ReadInstallerFile("VESKA.BAS").size(), kInstallerSizeLimit);
}

// Memory that runs out while the file is loaded is told as a file error that says so, not as
// the library's bare "std::bad_alloc".
TEST_F(InstallerFileTest, RunningOutOfMemoryIsAFileErrorThatSaysSo) {
#ifdef VESKA_SANITIZED_ALLOCATOR
  GTEST_SKIP() << "the sanitizer's allocator aborts instead of throwing";
#else
  std::string program;
  while (program.size() < (24u << 20)) program += "10 PRINT \"HELLO\"\r\n";
  dir_.Write("VESKA.BAS", program);
  const std::string report = InChild([] {
    // Room for a little, not for the file.
    const rlimit limit{MappedBytes() + (8u << 20), MappedBytes() + (8u << 20)};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return std::string("no limit");
    try {
      LoadInstallerWire("VESKA.BAS");
      return std::string("loaded");
    } catch (const EInstallerFile& e) {
      return e.What() == EInstallerFile::Kind::OutOfMemory ? std::string(e.what())
                                                           : "other kind: " + std::string(e.what());
    } catch (const std::exception& e) {
      return "not a file error: " + std::string(e.what());
    }
  });
  EXPECT_EQ(report, "ファイル " + (dir_.Path() / "VESKA.BAS").string() +
                        " は開けません。 Not enough memory to load it ");
#endif
}

TEST_F(InstallerFileTest, LoadKeepsTheFileBytesOfAnEightBitFile) {
  std::string content;
  for (int b = 1; b < 256; ++b)
    if (b != '\r' && b != '\n') content += static_cast<char>(b);
  dir_.Write("VESKA.BAS", content + "\n" + content);
  const InstallerWire wire = LoadInstallerWire("VESKA.BAS");
  EXPECT_EQ(wire.LineCount(), 2u);
  InstallerWire::Cursor lines = wire.Lines();
  std::string_view line;
  ASSERT_TRUE(lines.Next(line));
  EXPECT_EQ(line, content + "\r\n");
  ASSERT_TRUE(lines.Next(line));
  EXPECT_EQ(line, content + "\r\n");
  EXPECT_FALSE(lines.Next(line));
}

TEST_F(InstallerFileTest, LoadReportsInvalidUtf8WithTheFullPath) {
  dir_.Write("VESKA.BAS",
             "\xEF\xBB\xBF"
             "10 PRINT \"\xE3\x81\"\r\n");
  try {
    LoadInstallerWire("VESKA.BAS");
    FAIL() << "loaded invalid UTF-8";
  } catch (const EInstallerText& e) {
    EXPECT_NE(std::string(e.what()).find((dir_.Path() / "VESKA.BAS").string()), std::string::npos)
        << e.what();
  }
}

}  // namespace
