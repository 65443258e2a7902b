// Reading the installer file, and the error when it cannot be read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "temp_dir.h"
#include "transfer/installer_file.h"
#include "transfer/installer_wire.h"
#include "transfer/system_error_text.h"
#include "transfer/transfer_errors.h"

namespace {

using namespace std::string_literals;

// Checks how system error text is trimmed and how an installer file is read, both as raw bytes and
// as lines for the wire. The file tests share a fixture that gives each one a fresh working
// directory, so they write a file there and read it back by its bare name, while the error is
// expected to carry the full path. ReadError turns a thrown error into a code and a message, and
// Expected builds the text to compare that message with.
struct TrimCase {
  const char* raw;
  const char* trimmed;
};

class TrimTable : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimTable, DropsTrailingBlanksControlsAndPeriods) {
  EXPECT_EQ(TrimSystemText(GetParam().raw), GetParam().trimmed);
}

// A text made up only of such characters becomes empty, while periods and blanks further in stay,
// as in v1.2. The Japanese full stop is not the ASCII period and is kept.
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
                    TrimCase{". \r\n", ""},
                    TrimCase{"", ""}));

TEST(SystemErrorText, IsTheSystemsOwnText) {
  EXPECT_EQ(SystemErrorText(ENOENT), std::strerror(ENOENT));
  EXPECT_FALSE(SystemErrorText(EACCES).empty());
}

class InstallerFileTest : public testing::Test {
 protected:
  // The error that reading name raises, or nothing.
  static std::string ReadError(const std::string& name, int& code) {
    try {
      ReadInstallerFile(name);
    } catch (const EInstallerFile& e) {
      code = e.SystemCode();
      // Checked here so that each test that provokes an error through ReadError verifies the path
      // as well as the text.
      EXPECT_EQ(e.Path(), FullPath(name));
      return e.what();
    }
    // Nothing was thrown, and code keeps the value the caller gave it.
    return {};
  }
  static std::string Expected(const std::filesystem::path& full, int code) {
    return "ファイル " + full.string() + " は開けません。 " + TrimSystemText(SystemErrorText(code)) + " ";
  }

  TempWorkingDir dir_;
};

TEST_F(InstallerFileTest, ReadsTheWholeFileByteForByte) {
  std::string content;
  // 7 and 256 share no factor, so the cast runs through all 256 byte values, NUL, CR, LF and 0x1A
  // among them; a read in text mode or up to a NUL would show.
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
  // Spelled out in full, since Expected itself calls SystemErrorText and TrimSystemText and would
  // follow a change in either.
  EXPECT_EQ(message, "ファイル " + (dir_.Path() / "VESKAC.BAS").string() +
                         " は開けません。 No such file or directory ");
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
  // mkdtemp makes the directory with mode 0700, which would stop the child's new user before it
  // reached the file. With 0755 the EACCES comes from the file's own mode.
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0755), 0);
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit, which runs no destructors, so the temporary directory stays
  // for the parent. It reports through the pipe because a failed expectation in the child would
  // not reach the parent's test result.
  if (child == 0) {
    ::close(pipeFds[0]);
    // The group goes first, because setgid is refused once the user is no longer root.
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
  // End of file comes only when both copies of the write end are closed, which is why the parent
  // closes its own before this loop.
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "could not drop privileges";
  EXPECT_EQ(report, std::to_string(EACCES) + "|" + Expected(dir_.Path() / "VESKA.BAS", EACCES));
}

TEST_F(InstallerFileTest, LoadKeepsTheFileBytesOfAnEightBitFile) {
  std::string content;
  // In this order 0x80 follows 0x7F, which is not valid UTF-8, yet the bytes load unchanged.
  // Unlike the file in the next test, this one has no byte order mark.
  for (int b = 1; b < 256; ++b)
    if (b != '\r' && b != '\n') content += static_cast<char>(b);
  // The first line ends in a bare LF and the last has no line end, but both come out with CR LF.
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
  // 0xE3 opens a three-byte sequence that the quote cuts short after two. The literal is split
  // after the byte order mark because a hex escape would take in the digits of 10.
  dir_.Write("VESKA.BAS", "\xEF\xBB\xBF" "10 PRINT \"\xE3\x81\"\r\n");
  try {
    LoadInstallerWire("VESKA.BAS");
    FAIL() << "loaded invalid UTF-8";
  } catch (const EInstallerText& e) {
    EXPECT_NE(std::string(e.what()).find((dir_.Path() / "VESKA.BAS").string()), std::string::npos) << e.what();
  }
}

}  // namespace
