#include "cli/port_run.h"

#include <chrono>

#include "cli/line_settings.h"
#include "serial/com_error.h"
#include "serial/com_port.h"
#include "transfer/errors/error_text.h"
#include "transfer/installer_transfer.h"
#include "transfer/errors/transfer_errors.h"

namespace {

class CliTransferHost : public TransferHost {
 public:
  CliTransferHost(const PortRunContext& context, PortResult& result)
      : context_(context), result_(result) {}

  bool StopRequested() const override { return context_.stop.Requested(); }
  void ShowProgress(const TransferProgress& progress) override {
    result_.linesSent = progress.linesSent;
    result_.lines = progress.lines;
    writing_ = progress.line;
    if (context_.onProgress) context_.onProgress(progress);
  }
  // The line being written when a write failed, 0 between lines.
  std::size_t Writing() const { return writing_; }

 private:
  const PortRunContext& context_;
  PortResult& result_;
  std::size_t writing_ = 0;
};

// A write that timed out with part of its bytes out leaves the start of a line on the device,
// which a later run's first line would be glued to.
bool LeavesCutLine(const EShortWrite& error) {
  return error.What() != EShortWrite::Part::EndOfFile && error.Sent() > 0 &&
         error.Sent() < error.Total();
}

// Once more, with the write's own time-out: the device may take bytes again (an XON), and the
// cut line then stands as a line of its own. False when it does not.
bool EndCutLine(TComPort& port) {
  try {
    return port.WriteBytes("\r\n") == 2;
  } catch (const EComPort&) {
    return false;
  }
}

// line: the line cut, 0 when not known.
std::string CutLineAdvice(std::size_t line, bool certain) {
  return std::string(certain ? " The device holds" : " The device may hold") + " the start of " +
         (line > 0 ? "line " + std::to_string(line) : std::string("a line")) +
         ": send again with --end-cut-line, so that the first line is not glued to it.";
}

}  // namespace

PortResult SendToPort(const std::string& port, const PortRunContext& context) {
  const auto start = std::chrono::steady_clock::now();
  PortResult result;
  result.port = port;
  CliTransferHost host(context, result);
  try {
    // The port object goes before the result is settled: a port left open by a failure is
    // closed (its queue discarded, the tty's settings given back) on the way out of this block.
    TComPort com(context.layer);
    ApplyLineSettings(com, port, context.settings);
    InstallerTransfer transfer(com, host);
    transfer.SetPacing(context.settings.pacing);
    transfer.SetLineEndFirst(context.settings.endCutLineFirst);
    transfer.SetDevicePace(context.settings.devicePace, context.reply);
    try {
      result.status = transfer.Run(context.wire) == TransferOutcome::Sent ? ExitStatus::Sent
                                                                          : ExitStatus::Interrupted;
    } catch (const EShortWrite& error) {
      result.status = ExitStatus::Write;
      result.message = ErrorText(error);
      if (LeavesCutLine(error)) {
        if (!context.stop.Requested() && EndCutLine(com))
          result.message += " The cut line was ended with CR LF once the device took bytes again.";
        else
          result.message += CutLineAdvice(error.Line(), true);
      }
    } catch (const EComPort& error) {
      // A second Ctrl-C aborted the write the device held: the port closes as it would after any
      // failed write, and the run counts as interrupted.
      if (!context.stop.Hurried() || error.Code() != ceWrite) throw;
      result.status = ExitStatus::Interrupted;
      result.message = "Stopped at once during a write." + CutLineAdvice(host.Writing(), false);
    }
  } catch (const std::exception& error) {
    result.status = StatusOfError(error);
    result.message = ErrorText(error);
  }
  if (result.status == ExitStatus::Interrupted && context.stop.ByOutput() &&
      !context.stop.Signalled())
    result.status = ExitStatus::Write;  // stopped because standard output failed
  result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  return result;
}
