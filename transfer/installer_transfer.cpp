#include "transfer/installer_transfer.h"

#include "transfer/installer_wire.h"
#include "transfer/pacing.h"
#include "transfer/transfer_errors.h"

namespace {

constexpr std::string_view kEndOfFile = "\x1A";
constexpr std::string_view kLineEnd = "\r\n";

// One write that must go out whole: the port gives up a write at its time-out and reports only
// the shorter count, and a line cut short would leave a damaged program under a "Done.".
void WriteWhole(TComPort& port, std::string_view bytes, EShortWrite::Part part, std::size_t line,
                std::size_t lineCount) {
  const int sent = port.WriteBytes(bytes);
  if (sent < 0 || static_cast<std::size_t>(sent) != bytes.size())
    throw EShortWrite(part, line, lineCount, sent < 0 ? 0 : static_cast<std::size_t>(sent), bytes.size());
}

}  // namespace

void InstallerTransfer::Run(InstallerChoice choice) {
  if (!port_.Connected()) port_.Open();
  const std::string name = InstallerFileName(choice);
  const std::chrono::milliseconds delay = PacingDelay(port_.BaudRate());

  bool stopped = false;
  {
    InstallerWire wire = LoadInstallerWire(name);
    const std::size_t lineCount = wire.LineCount();
    // A line that the last transfer left cut off at a time-out is still open on the device; this
    // transfer's first line would be appended to it and lost. Ending it makes it a line of its
    // own, which the device replaces when that line number comes again.
    if (port_.WriteCutShort()) {
      WriteWhole(port_, kLineEnd, EShortWrite::Part::LineEnd, 0, lineCount);
      Pause(delay);
    }
    InstallerWire::Cursor lines = wire.Lines();
    std::string_view line;
    // A stop is looked at only between writes, so the device never holds half a line from us.
    for (std::size_t number = 1; lines.Next(line); ++number) {
      if ((stopped = host_.StopRequested())) break;
      host_.ShowProgress(number, lineCount);
      WriteWhole(port_, line, EShortWrite::Part::Line, number, lineCount);
      Pause(delay);
    }
    if (!stopped) stopped = host_.StopRequested();
    if (!stopped) WriteWhole(port_, kEndOfFile, EShortWrite::Part::EndOfFile, 0, lineCount);
  }  // the line list goes here, on every path

  port_.Close();
  if (!stopped) host_.ShowDone();
}
