#include "transfer/installer_transfer.h"

#include <algorithm>
#include <optional>
#include <thread>

#include "transfer/installer/installer_wire.h"
#include "transfer/reply/reply_reader.h"
#include "transfer/pacing.h"
#include "transfer/errors/transfer_errors.h"

namespace {

constexpr std::string_view kEndOfFile = "\x1A";
constexpr std::string_view kLineEnd = "\r\n";

// How often a pause looks whether a stop was asked: a stop ends it within this time.
constexpr std::chrono::milliseconds kStopLook{50};

// The pause after a line or a byte, cut short by a stop (the host's flag is set from a signal
// handler, so it is looked at rather than waited for). The end is fixed at the start, so the
// slices add up to the whole delay.
void PauseUnlessStopped(const TransferHost& host, std::chrono::milliseconds delay) {
  using Clock = std::chrono::steady_clock;
  if (delay <= kStopLook) return Pause(delay);
  const Clock::time_point end = Clock::now() + delay;
  for (Clock::time_point now = Clock::now(); now < end && !host.StopRequested(); now = Clock::now())
    std::this_thread::sleep_for(std::min<Clock::duration>(end - now, kStopLook));
}

// One write that must go out whole: the port gives up a write at its time-out and reports only
// the shorter count, and a line cut short would leave a damaged program under a "Done.".
void WriteWhole(TComPort& port, std::string_view bytes, EShortWrite::Part part, std::size_t line,
                std::size_t lineCount) {
  const int sent = port.WriteBytes(bytes);
  if (sent < 0 || static_cast<std::size_t>(sent) != bytes.size())
    throw EShortWrite(part, line, lineCount, sent < 0 ? 0 : static_cast<std::size_t>(sent),
                      bytes.size());
}

// A line byte by byte, each byte its own write followed by the char delay. Returns false when a
// stop came part-way: the device then holds the start of the line, which is ended here (what is
// left of its CR LF, or CR LF) so that it stands as a line of its own.
bool WriteByteByByte(TComPort& port, TransferHost& host, std::string_view line,
                     std::chrono::milliseconds charDelay, std::size_t number,
                     std::size_t lineCount) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (i > 0 && host.StopRequested()) {
      const std::string_view rest = line.substr(i);
      WriteWhole(port, kLineEnd.ends_with(rest) ? rest : kLineEnd, EShortWrite::Part::LineEnd,
                 number, lineCount);
      return false;
    }
    const int sent = port.WriteBytes(line.substr(i, 1));
    if (sent != 1) throw EShortWrite(EShortWrite::Part::Line, number, lineCount, i, line.size());
    PauseUnlessStopped(host, charDelay);
  }
  return true;
}

}  // namespace

TransferOutcome InstallerTransfer::Run(InstallerChoice choice) {
  return Run(InstallerFileName(choice));
}

TransferOutcome InstallerTransfer::Run(const std::string& name) {
  OpenForTransfer();
  TransferOutcome outcome;
  {
    const InstallerWire wire = LoadInstallerWire(name);
    outcome = Send(wire);
  }  // the line list goes here, on every path, before the close
  port_.Close();
  return outcome;
}

TransferOutcome InstallerTransfer::Run(const InstallerWire& wire) {
  OpenForTransfer();
  const TransferOutcome outcome = Send(wire);
  port_.Close();
  return outcome;
}

bool InstallerTransfer::Reads() const {
  return devicePace_.SetsPace() || static_cast<bool>(replySink_);
}

void InstallerTransfer::OpenForTransfer() {
  // A failed transfer may have stopped the reads of the opening it left open.
  if (Reads() && port_.Connected()) port_.Close();
  if (!port_.Connected()) port_.Open();
}

TransferOutcome InstallerTransfer::Send(const InstallerWire& wire) {
  const std::chrono::milliseconds fixedDelay = LineDelay(pacing_, port_.BaudRate());
  // When the device sets the pace its answer is the pause; a line delay set as well still counts.
  const std::chrono::milliseconds delay =
      devicePace_.SetsPace() && !pacing_.lineDelay ? std::chrono::milliseconds(0) : fixedDelay;
  const std::size_t lineCount = wire.LineCount();
  TransferProgress progress{0, lineCount, 0, wire.ByteCount(), 0};
  host_.ShowProgress(progress);
  // Reads from before the first write, so the reply holds everything; ends before the close.
  std::optional<ReplyReader> reader;
  if (Reads()) reader.emplace(port_, devicePace_, replySink_);
  // A line that the last transfer left cut off at a time-out is still open on the device; this
  // transfer's first line would be appended to it and lost. Ending it makes it a line of its
  // own, which the device replaces when that line number comes again. Its answer is not waited
  // for (a device may answer an empty line or not): the fixed pause, in which what the device
  // says to it is not taken for the first line's answer.
  if (port_.MayHoldCutLine() || lineEndFirst_) {
    WriteWhole(port_, kLineEnd, EShortWrite::Part::LineEnd, 0, lineCount);
    PauseUnlessStopped(host_, fixedDelay);
  }
  bool stopped = false;
  InstallerWire::Cursor lines = wire.Lines();
  std::string_view line;
  // A stop is looked at only between writes, so the device never holds half a line from us.
  for (std::size_t number = 1; lines.Next(line); ++number) {
    if ((stopped = host_.StopRequested())) break;
    progress.line = number;
    host_.ShowProgress(progress);
    if (reader)
      reader->Expect(number, line.substr(0, line.size() - (line.ends_with(kLineEnd) ? 2 : 0)));
    if (pacing_.charDelay.count() > 0) {
      if ((stopped = !WriteByteByByte(port_, host_, line, pacing_.charDelay, number, lineCount)))
        break;
    } else {
      WriteWhole(port_, line, EShortWrite::Part::Line, number, lineCount);
    }
    // A stop during the wait for the device's answer ends it at once; the line went out whole.
    const bool answered = !reader || !devicePace_.SetsPace() ||
                          reader->AwaitLine([this] { return host_.StopRequested(); });
    progress.line = 0;
    progress.linesSent = number;
    progress.bytesSent += line.size();
    host_.ShowProgress(progress);
    if ((stopped = !answered)) break;
    PauseUnlessStopped(host_, delay);
  }
  if (!stopped) stopped = host_.StopRequested();
  if (!stopped) WriteWhole(port_, kEndOfFile, EShortWrite::Part::EndOfFile, 0, lineCount);
  if (!stopped && reader)
    reader->ReadOn(devicePace_.afterEnd, [this] { return host_.StopRequested(); });
  return stopped ? TransferOutcome::Stopped : TransferOutcome::Sent;
}
