// Every way a transfer can fail: what the user is told, what reached the device, and what the
// transfer leaves behind (Config working again, no "Done.", the port as the failing step left it).
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "forwarding_device.h"
#include "transfer/transfer_errors.h"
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
    EXPECT_EQ(std::string(e.what()), "Unable to open com port (Error: " + std::to_string(ENOENT) + ")");
  }
  EXPECT_EQ(host.log, kFailed);
  EXPECT_FALSE(port.Connected());
  EXPECT_FALSE(transfer.Running());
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

// A UTF-8 file with an invalid sequence is refused as a whole rather than sent as 0x1A alone.
TEST_F(TransferFailureTest, InvalidUtf8SendsNothing) {
  dir.Write("VESKA.BAS", "\xEF\xBB\xBF" "10 PRINT 1\r\n20 PRINT \"\xC3\"\r\n30 END\r\n");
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
  dir.Write("VESKA.BAS", "\xEF\xBB\xBF" "10 PRINT 1\r\n20 PRINT \"\xC3\xA9\"\r\n30 PRINT \"\xE3\x81\x82\"\r\n");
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
  EXPECT_TRUE(port.Connected());
  EXPECT_FALSE(transfer.Running());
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
    EXPECT_STREQ(e.what(),
                 "The write of line 1 of 2 timed out: only 0 of its 12 bytes went out, so the device "
                 "holds an incomplete program");
  }
  EXPECT_EQ(lamp.writes.size(), 1u);  // no further line, no 0x1A
  EXPECT_EQ(host.log, kFailed);
  EXPECT_TRUE(port.Connected());
  pty.SendFromDevice("\x11");
  ExpectNothingSentAfterXon();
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
  EXPECT_EQ(host.log, (std::vector<std::string>{"inert on", "inert off"}));
  EXPECT_TRUE(port.Connected());
  layer.purgeFails = false;
}

}  // namespace
