// Every way a transfer can fail: what the user is told, what reached the device, and what the
// transfer leaves behind (Config working again, no "Done.", the port as the failing step left it).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "device_name.h"
#include "serial/forwarding_device.h"
#include "transfer/installer/installer_file.h"
#include "transfer/errors/transfer_errors.h"
#include "transfer_fixture.h"

namespace {

using namespace std::chrono_literals;

class TransferFailureTest : public TransferTest {
 protected:
  // Nothing reaches the device for a while.
  void ExpectNothingSent() {
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(pty.Received(), "");
    EXPECT_TRUE(lamp.writes.empty());
  }
  // Bytes given up at a time-out never go out later.
  void ExpectNothingSentAfterXon() {
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(pty.Received(), "");
  }
};

TEST_F(TransferFailureTest, PortThatCannotBeOpenedStopsBeforeTheFileIsRead) {
  port.SetPort((dir.Path() / "no-such-tty").string());
  // No installer file either: had it been read first, the error would be the file's.
  try {
    transfer.Run(InstallerChoice::Veska);
    FAIL() << "no error";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Code(), ceOpen);
    EXPECT_EQ(std::string(e.what()),
              "Unable to open com port (Error: " + std::to_string(ENOENT) + ")");
  }
  EXPECT_EQ(host.log, kFailed);
  EXPECT_FALSE(port.Connected());
  ExpectNothingSent();
}

// The file went away after start-up: the error names its full path, the open port stays open,
// and the next transfer uses it as it is and completes.
TEST_F(TransferFailureTest, MissingFileLeavesThePortOpenForTheNextTransfer) {
  const std::string message = RunExpecting<EInstallerFile>(InstallerChoice::VeskaC);
  EXPECT_EQ(message, "ファイル " + (dir.Path() / "VESKAC.BAS").string() +
                         " は開けません。 No such file or directory ");
  EXPECT_EQ(host.log, kFailed);
  EXPECT_TRUE(port.Connected());
  ExpectNothingSent();

  dir.Write("VESKAC.BAS", "10 END\n");
  host.log.clear();
  EXPECT_EQ(RunExpecting(InstallerChoice::VeskaC), "");
  EXPECT_EQ(DeviceGot(9), "10 END\r\n\x1A");
  EXPECT_EQ(lamp.opens.size(), 1u);  // not opened a second time
  EXPECT_EQ(host.log, kSucceeded);
  EXPECT_FALSE(port.Connected());
}

TEST_F(TransferFailureTest, NoChoiceIsAFileError) {
  EXPECT_NE(RunExpecting<EInstallerFile>(InstallerChoice::None), "");
  EXPECT_EQ(host.log, kFailed);
  EXPECT_TRUE(port.Connected());
  ExpectNothingSent();
}

TEST_F(TransferFailureTest, DirectoryInPlaceOfTheFileIsAFileError) {
  std::filesystem::create_directory(dir.Path() / "VESKA.BAS");
  EXPECT_EQ(RunExpecting<EInstallerFile>(),
            "ファイル " + (dir.Path() / "VESKA.BAS").string() + " は開けません。 Is a directory ");
  EXPECT_EQ(host.log, kFailed);
  ExpectNothingSent();
}

// What stands under the installer's name but cannot be an installer. Each is refused at once,
// before anything is sent: reading a FIFO without a writer would block for ever, a link to
// /dev/zero never end, a huge sparse file exhaust memory or freeze the window.
struct FileKindCase {
  const char* name;
  void (*make)(const std::filesystem::path& file);
  const char* reason;  // what the message says after the path
};
// Names the case in test listings (ctest takes them from there).
void PrintTo(const FileKindCase& c, std::ostream* os) { *os << c.name; }

void MakeFifo(const std::filesystem::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); }
void MakeLinkToZero(const std::filesystem::path& file) {
  std::filesystem::create_symlink("/dev/zero", file);
}
void MakeDirectory(const std::filesystem::path& file) { std::filesystem::create_directory(file); }
void MakeSparse(const std::filesystem::path& file, std::uint64_t size) {
  std::ofstream(file).flush();
  ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(size)), 0) << std::strerror(errno);
}
void MakeJustTooLarge(const std::filesystem::path& file) {
  MakeSparse(file, kInstallerSizeLimit + 1);
}
void MakeHundredGiB(const std::filesystem::path& file) { MakeSparse(file, 100ull << 30); }

class FileKindTable : public TransferFailureTest,
                      public testing::WithParamInterface<FileKindCase> {};

TEST_P(FileKindTable, IsRefusedAtOnceWithNothingSent) {
  const FileKindCase& c = GetParam();
  const std::filesystem::path file = dir.Path() / "VESKA.BAS";
  c.make(file);
  const auto start = std::chrono::steady_clock::now();
  try {
    transfer.Run(InstallerChoice::Veska);
    FAIL() << "no error";
  } catch (const EInstallerFile& e) {
    EXPECT_EQ(std::string(e.what()),
              "ファイル " + file.string() + " は開けません。 " + c.reason + " ");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_EQ(host.log, kFailed);
  EXPECT_TRUE(port.Connected());
  ExpectNothingSent();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FileKindTable,
    testing::Values(FileKindCase{"FifoWithoutWriter", MakeFifo, "Not a regular file"},
                    FileKindCase{"LinkToCharacterDevice", MakeLinkToZero, "Not a regular file"},
                    FileKindCase{"Directory", MakeDirectory, "Is a directory"},
                    FileKindCase{"SparseJustOverTheLimit", MakeJustTooLarge,
                                 "Larger than 64 MiB, too large for an installer"},
                    FileKindCase{"Sparse100GiB", MakeHundredGiB,
                                 "Larger than 64 MiB, too large for an installer"}),
    [](const auto& info) { return std::string(info.param.name); });

// A UTF-8 file with an invalid sequence is refused as a whole rather than sent as 0x1A alone.
TEST_F(TransferFailureTest, InvalidUtf8SendsNothing) {
  dir.Write("VESKA.BAS",
            "\xEF\xBB\xBF"
            "10 PRINT 1\r\n20 PRINT \"\xC3\"\r\n30 END\r\n");
  try {
    transfer.Run(InstallerChoice::Veska);
    FAIL() << "no error";
  } catch (const EInstallerText& e) {
    EXPECT_EQ(e.What(), EInstallerText::Kind::InvalidUtf8);
    EXPECT_NE(std::string(e.what()).find((dir.Path() / "VESKA.BAS").string()), std::string::npos);
  }
  EXPECT_EQ(host.log, kFailed);
  EXPECT_TRUE(port.Connected());
  ExpectNothingSent();
}

// A character the code page cannot carry is found before the first line goes out.
TEST_F(TransferFailureTest, UnencodableCharacterSendsNothingAndNamesTheLine) {
  dir.Write("VESKA.BAS",
            "\xEF\xBB\xBF"
            "10 PRINT 1\r\n20 PRINT \"\xC3\xA9\"\r\n30 PRINT \"\xE3\x81\x82\"\r\n");
  try {
    transfer.Run(InstallerChoice::Veska);
    FAIL() << "no error";
  } catch (const EInstallerText& e) {
    EXPECT_EQ(e.What(), EInstallerText::Kind::Unencodable);
    EXPECT_EQ(e.Line(), 3u);
    EXPECT_NE(std::string(e.what()).find("Line 3 of " + (dir.Path() / "VESKA.BAS").string()),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(host.log, kFailed);
  EXPECT_TRUE(port.Connected());
  ExpectNothingSent();
}

// The device hangs up while lines are going out: the port's write error, no 0x1A, port open.
TEST_F(TransferFailureTest, HangUpMidTransferIsWriteError2) {
  std::string file;
  for (int i = 1; i <= 6; ++i) file += std::to_string(i * 10) + " REM\r\n";
  dir.Write("VESKA.BAS", file);
  lamp.onWrite = [&](std::size_t n) {
    if (n != 3) return;
    // Lines 1 and 2 have arrived; then the far end goes away.
    pty.WaitForBytes(16, 2s);
    pty.HangUp();
  };
  try {
    transfer.Run(InstallerChoice::Veska);
    FAIL() << "no error";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Code(), ceWrite);
    EXPECT_EQ(e.WinCode(), EIO);
  }
  // Line 3 may or may not have reached the far end before it went; nothing after it did.
  const std::string got = pty.Received();
  EXPECT_TRUE(got == "10 REM\r\n20 REM\r\n" || got == "10 REM\r\n20 REM\r\n30 REM\r\n") << got;
  EXPECT_EQ(got.find('\x1A'), std::string::npos);
  EXPECT_LE(lamp.writes.size(), 4u);
  EXPECT_EQ(host.log, kFailed);
  // The device is gone: the port closed itself and put its lamp out.
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(lamp.closes.size(), 1u);
}

// The device hangs up mid-transfer and comes back under the same name (a new pseudo-terminal
// behind the same link): the retry opens the port anew and completes.
TEST_F(TransferFailureTest, AfterAHangUpTheRetryOpensTheNewDeviceUnderTheSameName) {
  DeviceName name;
  name.PointTo(pty.SlavePath());
  port.SetPort(name.Path());
  const std::string program = "10 PRINT 1\r\n20 PRINT 2\r\n30 END\r\n";
  dir.Write("VESKA.BAS", program);
  lamp.onWrite = [&](std::size_t n) {
    if (n != 2) return;
    pty.WaitForBytes(12, 2s);
    pty.HangUp();
  };
  try {
    transfer.Run(InstallerChoice::Veska);
    FAIL() << "no error";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Code(), ceWrite);
    EXPECT_EQ(e.WinCode(), EIO);
  }
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(lamp.closes.size(), 1u);

  PtyPair next;
  next.StartRecording();
  name.PointTo(next.SlavePath());
  lamp.onWrite = nullptr;
  host.log.clear();
  EXPECT_EQ(RunExpecting(), "");
  // Line 2's write failed, so the device may hold part of it: the retry ends that line first.
  EXPECT_EQ(next.WaitForBytes(2 + program.size() + 1, 5s), "\r\n" + program + "\x1A");
  EXPECT_EQ(host.log, kSucceeded);
  EXPECT_EQ(lamp.opens.size(), 2u);
  EXPECT_FALSE(port.Connected());
}

// The device holds XOFF: the first line's write runs into its time-out with nothing sent. The
// port reports only the shorter count; the transfer turns it into an error.
TEST_F(TransferFailureTest, HeldXoffIsAShortWriteError) {
  dir.Write("VESKA.BAS", "10 PRINT 1\r\n20 END\r\n");
  port.Timeouts().SetWriteTotalMultiplier(0);
  port.Timeouts().SetWriteTotalConstant(300);
  lamp.onConnection = [&](bool on) {
    if (!on) return;
    pty.SendFromDevice("\x13");
    std::this_thread::sleep_for(100ms);  // let the tty take the XOFF before the first write
  };
  try {
    transfer.Run(InstallerChoice::Veska);
    FAIL() << "no error";
  } catch (const EShortWrite& e) {
    EXPECT_EQ(e.Line(), 1u);
    EXPECT_EQ(e.Sent(), 0u);
    EXPECT_EQ(e.Total(), 12u);
    EXPECT_STREQ(
        e.what(),
        "The write of line 1 of 2 timed out: only 0 of its 12 bytes went out, so the device "
        "holds an incomplete program");
  }
  EXPECT_EQ(lamp.writes.size(), 1u);  // no further line, no 0x1A
  EXPECT_EQ(host.log, kFailed);
  EXPECT_TRUE(port.Connected());
  pty.SendFromDevice("\x11");
  ExpectNothingSentAfterXon();
}

// Every line went out, then the device holds XOFF: the end-of-file byte is held off. The message
// says that 0x1A was not sent (not "0 of its 1 bytes"); the lines need no retry of their own.
TEST_F(TransferFailureTest, XoffBeforeTheEndOfFileByteSaysItWasNotSent) {
  const std::string program = "10 PRINT 1\r\n20 END\r\n";
  dir.Write("VESKA.BAS", program);
  port.Timeouts().SetWriteTotalMultiplier(0);
  port.Timeouts().SetWriteTotalConstant(300);
  lamp.onWrite = [&](std::size_t n) {
    if (n != 2) return;
    // The last line has reached the device; it holds the line off before 0x1A.
    ASSERT_EQ(pty.WaitForBytes(program.size(), 2s), program);
    pty.SendFromDevice("\x13");
    std::this_thread::sleep_for(100ms);  // let the tty take the XOFF before the next write
  };
  try {
    transfer.Run(InstallerChoice::Veska);
    FAIL() << "no error";
  } catch (const EShortWrite& e) {
    EXPECT_EQ(e.What(), EShortWrite::Part::EndOfFile);
    EXPECT_EQ(e.Sent(), 0u);
    EXPECT_STREQ(
        e.what(),
        "The write of the end-of-file byte 0x1A timed out: it was not sent, so the device holds an "
        "incomplete program");
  }
  EXPECT_EQ(lamp.writes.size(), 3u);  // two lines and the end-of-file byte
  EXPECT_EQ(host.log, kFailed);
  EXPECT_TRUE(port.Connected());
  EXPECT_FALSE(port.MayHoldCutLine());  // nothing of it went out: no broken line to end
  pty.SendFromDevice("\x11");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(pty.Received(), program);  // given up at the time-out, never sent later
}

// A far end that stops reading takes part of a long line before the line backs up: the error
// says how many bytes went out.
TEST_F(TransferFailureTest, PartlySentLineIsAShortWriteError) {
  const std::string line(1 << 20, 'x');
  dir.Write("VESKA.BAS", line + "\r\n20 END\r\n");
  port.Timeouts().SetWriteTotalMultiplier(0);
  port.Timeouts().SetWriteTotalConstant(500);
  pty.StopRecording();
  try {
    transfer.Run(InstallerChoice::Veska);
    FAIL() << "no error";
  } catch (const EShortWrite& e) {
    EXPECT_EQ(e.Line(), 1u);
    EXPECT_EQ(e.Total(), line.size() + 2);
    EXPECT_GT(e.Sent(), 0u);
    EXPECT_LT(e.Sent(), e.Total());
    EXPECT_NE(std::string(e.what()).find("only " + std::to_string(e.Sent()) + " of its " +
                                         std::to_string(e.Total()) + " bytes"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(lamp.writes.size(), 1u);
  EXPECT_EQ(host.log, kFailed);
  EXPECT_TRUE(port.Connected());
}

// A line cut off at its time-out sits on the device as the start of a line. The retry on the
// still-open port first ends it with CR LF, so that the program's first line is not appended
// to it (the device replaces the broken line when its number comes again).
TEST_F(TransferFailureTest, RetryAfterACutOffLineFirstEndsThatLine) {
  const std::string longLine(1 << 20, 'x');
  dir.Write("VESKA.BAS", longLine + "\r\n20 END\r\n");
  port.Timeouts().SetWriteTotalMultiplier(0);
  port.Timeouts().SetWriteTotalConstant(500);
  pty.StopRecording();  // the device stops reading partway through the long line
  std::size_t cut = 0;
  try {
    transfer.Run(InstallerChoice::Veska);
    FAIL() << "no error";
  } catch (const EShortWrite& e) {
    cut = e.Sent();
  }
  ASSERT_GT(cut, 0u);
  ASSERT_TRUE(port.Connected());

  pty.StartRecording();
  const std::string program = "10 PRINT \"BBBB\"\r\n20 END\r\n";
  dir.Write("VESKA.BAS", program);
  port.Timeouts().SetWriteTotalMultiplier(100);
  port.Timeouts().SetWriteTotalConstant(1000);
  host.log.clear();
  EXPECT_EQ(RunExpecting(), "");
  const std::string retry = "\r\n" + program + "\x1A";
  const std::string got = DeviceGot(cut + retry.size());
  ASSERT_EQ(got.size(), cut + retry.size());
  EXPECT_TRUE(got.compare(0, cut, longLine, 0, cut) == 0) << "the cut-off start of the long line";
  EXPECT_EQ(got.substr(cut), retry);
  EXPECT_EQ(lamp.writes.size(), 1u + 4u);  // the cut line; then CR LF, two lines and 0x1A
  EXPECT_EQ(host.log, kSucceeded);
}

// The line end that is to close a cut-off line is held off in turn: that is a short write of its
// own, and the next retry still ends the broken line first.
TEST_F(TransferFailureTest, ALineEndHeldOffIsAShortWriteAndTheNextRetryStillEndsTheLine) {
  dir.Write("VESKA.BAS", std::string(1 << 20, 'x') + "\r\n");
  port.Timeouts().SetWriteTotalMultiplier(0);
  port.Timeouts().SetWriteTotalConstant(300);
  pty.StopRecording();
  std::size_t cut = 0;
  try {
    transfer.Run(InstallerChoice::Veska);
    FAIL() << "no error";
  } catch (const EShortWrite& e) {
    cut = e.Sent();
  }
  ASSERT_TRUE(port.MayHoldCutLine());
  pty.SendFromDevice("\x13");
  std::this_thread::sleep_for(100ms);  // let the tty take the XOFF before the next write
  pty.StartRecording();                // the device reads again, but holds the line off
  ASSERT_EQ(pty.WaitForBytes(cut, 2s).size(), cut);
  const std::string program = "10 END\r\n";
  dir.Write("VESKA.BAS", program);
  try {
    transfer.Run(InstallerChoice::Veska);
    FAIL() << "no error";
  } catch (const EShortWrite& e) {
    EXPECT_EQ(e.What(), EShortWrite::Part::LineEnd);
    EXPECT_EQ(e.Sent(), 0u);
    EXPECT_STREQ(
        e.what(),
        "The write of the line end that closes the line cut off last time timed out: only 0 of its 2 "
        "bytes went out, so the device holds an incomplete program");
  }
  EXPECT_TRUE(port.MayHoldCutLine());
  pty.SendFromDevice("\x11");
  host.log.clear();
  EXPECT_EQ(RunExpecting(), "");
  const std::string got = DeviceGot(cut + 2 + program.size() + 1);
  ASSERT_GE(got.size(), cut);
  EXPECT_EQ(got.substr(cut), "\r\n" + program + "\x1A");
  EXPECT_EQ(host.log, kSucceeded);
}

// A line of which nothing went out leaves no broken line behind: the retry sends the program
// exactly as a first transfer does.
TEST_F(TransferFailureTest, RetryAfterALineThatSentNothingSendsTheProgramAlone) {
  const std::string program = "10 PRINT 1\r\n20 END\r\n";
  dir.Write("VESKA.BAS", program);
  port.Timeouts().SetWriteTotalMultiplier(0);
  port.Timeouts().SetWriteTotalConstant(300);
  lamp.onConnection = [&](bool on) {
    if (!on) return;
    pty.SendFromDevice("\x13");
    std::this_thread::sleep_for(100ms);  // let the tty take the XOFF before the first write
  };
  EXPECT_NE(RunExpecting<EShortWrite>(), "");
  ASSERT_TRUE(port.Connected());
  pty.SendFromDevice("\x11");
  std::this_thread::sleep_for(100ms);
  host.log.clear();
  EXPECT_EQ(RunExpecting(), "");
  EXPECT_EQ(DeviceGot(program.size() + 1), program + "\x1A");
  EXPECT_EQ(host.log, kSucceeded);
}

// The real device, except that aborting pending input and output fails while purgeFails is set:
// a close that fails, which a pseudo-terminal cannot be made to do.
class PurgeFailingDevice : public ForwardingDevice {
 public:
  PurgeFailingDevice(std::unique_ptr<ComDevice> real, const bool& purgeFails)
      : ForwardingDevice(std::move(real)), purgeFails_(purgeFails) {}
  DeviceStatus Purge() override { return purgeFails_ ? DeviceStatus::Failed(EIO) : Real().Purge(); }

 private:
  const bool& purgeFails_;
};

class PurgeFailingLayer : public ComDeviceLayer {
 public:
  std::unique_ptr<ComDevice> Open(const std::string& port, int& systemCode) override {
    std::unique_ptr<ComDevice> real = PlatformDeviceLayer().Open(port, systemCode);
    if (!real) return nullptr;
    return std::make_unique<PurgeFailingDevice>(std::move(real), purgeFails);
  }
  bool purgeFails = false;
};

// Everything went out, 0x1A included, but the close failed: the port's error, no "Done.", the
// port still open.
TEST(TransferCloseFailure, IsThePortsErrorWithoutDone) {
  TempWorkingDir dir;
  PtyPair pty;
  pty.StartRecording();
  PurgeFailingLayer layer;
  TComPort port(layer);
  port.SetPort(pty.SlavePath());
  port.SetBaudRate(brCustom);
  RecordingHost host(port);
  InstallerTransfer transfer(port, host);
  dir.Write("VESKA.BAS", "10 END\n");
  layer.purgeFails = true;
  try {
    transfer.Run(InstallerChoice::Veska);
    FAIL() << "no error";
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Code(), cePurge);
  }
  EXPECT_EQ(pty.WaitForBytes(9, 2s), "10 END\r\n\x1A");
  EXPECT_TRUE(host.log.empty());
  EXPECT_TRUE(port.Connected());
  layer.purgeFails = false;
}

}  // namespace
