#include "transfer/installer_transfer.h"

#include <optional>

#include "transfer/installer_wire.h"
#include "transfer/reply_reader.h"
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

// A line byte by byte, each byte its own write followed by the char delay. Returns false when a
// stop came part-way: the device then holds the start of the line, which is ended here (what is
// left of its CR LF, or CR LF) so that it stands as a line of its own.
bool WriteByteByByte(TComPort& port, TransferHost& host, std::string_view line,
                     std::chrono::milliseconds charDelay, std::size_t number, std::size_t lineCount) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (i > 0 && host.StopRequested()) {
      const std::string_view rest = line.substr(i);
      WriteWhole(port, kLineEnd.ends_with(rest) ? rest : kLineEnd, EShortWrite::Part::LineEnd, number,
                 lineCount);
      return false;
    }
    const int sent = port.WriteBytes(line.substr(i, 1));
    if (sent != 1) throw EShortWrite(EShortWrite::Part::Line, number, lineCount, i, line.size());
    Pause(charDelay);
  }
  return true;
}

}  // namespace

void InstallerTransfer::Run(InstallerChoice choice) { Run(InstallerFileName(choice)); }

void InstallerTransfer::Run(const std::string& name) {
  const bool reads = devicePace_.SetsPace() || static_cast<bool>(replySink_);
  // A failed transfer may have stopped the reads of the opening it left open.
  if (reads && port_.Connected()) port_.Close();
  if (!port_.Connected()) port_.Open();
  const std::chrono::milliseconds delay = devicePace_.SetsPace() && !pacing_.lineDelay
                                              ? std::chrono::milliseconds(0)
                                              : LineDelay(pacing_, port_.BaudRate());

  bool stopped = false;
  {
    InstallerWire wire = LoadInstallerWire(name);
    const std::size_t lineCount = wire.LineCount();
    TransferHost::Tally tally{0, lineCount, 0, wire.ByteCount()};
    host_.ShowTally(tally);
    // A line that the last transfer left cut off at a time-out is still open on the device; this
    // transfer's first line would be appended to it and lost. Ending it makes it a line of its
    // own, which the device replaces when that line number comes again.
    // Reads from before the first write, so the reply holds everything; ends before the close.
    std::optional<ReplyReader> reader;
    if (reads) reader.emplace(port_, devicePace_, replySink_);
    // Its answer is not waited for (a device may answer an empty line or not): the fixed pause,
    // in which what the device says to it is not taken for the first line's answer.
    if (port_.WriteCutShort()) {
      WriteWhole(port_, kLineEnd, EShortWrite::Part::LineEnd, 0, lineCount);
      Pause(LineDelay(pacing_, port_.BaudRate()));
    }
    InstallerWire::Cursor lines = wire.Lines();
    std::string_view line;
    // A stop is looked at only between writes, so the device never holds half a line from us.
    for (std::size_t number = 1; lines.Next(line); ++number) {
      if ((stopped = host_.StopRequested())) break;
      host_.ShowProgress(number, lineCount);
      if (reader) reader->Expect(number, line.substr(0, line.size() - (line.ends_with(kLineEnd) ? 2 : 0)));
      if (pacing_.charDelay.count() > 0) {
        if ((stopped = !WriteByteByByte(port_, host_, line, pacing_.charDelay, number, lineCount))) break;
      } else {
        WriteWhole(port_, line, EShortWrite::Part::Line, number, lineCount);
      }
      if (reader && devicePace_.SetsPace()) reader->AwaitLine();
      tally.linesSent = number;
      tally.bytesSent += line.size();
      host_.ShowTally(tally);
      Pause(delay);
    }
    if (!stopped) stopped = host_.StopRequested();
    if (!stopped) WriteWhole(port_, kEndOfFile, EShortWrite::Part::EndOfFile, 0, lineCount);
    if (!stopped && reader) reader->ReadOn(devicePace_.afterEnd);
  }  // the line list goes here, on every path

  port_.Close();
  if (!stopped) host_.ShowDone();
}
