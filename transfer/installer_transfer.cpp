#include "transfer/installer_transfer.h"

#include "transfer/installer_wire.h"
#include "transfer/pacing.h"
#include "transfer/transfer_errors.h"

namespace {

// Marks the transfer as running for as long as it is in scope, on every path.
class RunningMark {
 public:
  explicit RunningMark(bool& running) : running_(running) { running_ = true; }
  ~RunningMark() { running_ = false; }
  RunningMark(const RunningMark&) = delete;
  RunningMark& operator=(const RunningMark&) = delete;

 private:
  bool& running_;
};

// Config does nothing while the transfer owns the port; it works again when this goes out of
// scope, before an error reaches the error box and after "Done." has been dismissed.
class InertConfig {
 public:
  explicit InertConfig(TransferHost& host) : host_(host) { host_.SetConfigInert(true); }
  ~InertConfig() { host_.SetConfigInert(false); }
  InertConfig(const InertConfig&) = delete;
  InertConfig& operator=(const InertConfig&) = delete;

 private:
  TransferHost& host_;
};

constexpr std::string_view kEndOfFile = "\x1A";

}  // namespace

void InstallerTransfer::Run(InstallerChoice choice) {
  // Pressed again from inside the nested event processing of a lamp: the running transfer must
  // stay the port's only user.
  if (running_) return;
  RunningMark running(running_);
  InertConfig inert(host_);

  if (!port_.Connected()) port_.Open();
  const std::string name = InstallerFileName(choice);
  const std::chrono::milliseconds delay = PacingDelay(port_.BaudRate());

  {
    InstallerWire wire = LoadInstallerWire(name);
    const std::size_t lineCount = wire.LineCount();
    InstallerWire::Cursor lines = wire.Lines();
    std::string_view line;
    for (std::size_t number = 1; lines.Next(line); ++number) {
      host_.ShowProgress(number, lineCount);
      // The port gives up a write at its time-out and reports only the shorter count; a line cut
      // short would leave a damaged program on the device under a "Done.".
      const int sent = port_.WriteBytes(line);
      if (sent < 0 || static_cast<std::size_t>(sent) != line.size())
        throw EShortWrite(number, lineCount, sent < 0 ? 0 : static_cast<std::size_t>(sent), line.size());
      Pause(delay);
    }
    const int sent = port_.WriteBytes(kEndOfFile);
    if (sent != static_cast<int>(kEndOfFile.size()))
      throw EShortWrite(0, lineCount, sent < 0 ? 0 : static_cast<std::size_t>(sent), kEndOfFile.size());
  }  // the line list goes here, on every path

  port_.Close();
  host_.ShowDone();
}
