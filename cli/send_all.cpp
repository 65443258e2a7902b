#include "cli/send_all.h"

#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "cli/abortable_device_layer.h"
#include "cli/port_run.h"
#include "cli/progress_board.h"
#include "cli/progress_display.h"
#include "cli/progress_line.h"
#include "cli/terminal.h"
#include "serial/net/routing_device_layer.h"
#include "transfer/pacing.h"
#include "transfer/errors/system_error_text.h"
#include "transfer/errors/transfer_errors.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often the display is redrawn and the stop looked at while the ports run.
constexpr milliseconds kRedraw{100};

// -v: "PORT: line N/M sent" on standard output, one whole line at a time from any thread. A
// write that fails (the reader has gone) stops the ports as a signal does.
class SentLines {
 public:
  SentLines(std::ostream& out, StopRequest& stop) : out_(out), stop_(stop) {}
  void Say(const std::string& port, const TransferProgress& progress) {
    std::lock_guard lock(mutex_);
    if (!out_) return;
    errno = 0;
    out_ << port << ": line " << progress.linesSent << "/" << progress.lines << " sent"
         << std::endl;
    if (!out_) {
      failure_ = errno;
      stop_.OutputFailed();
    }
  }
  // The system's code for the failed write, 0 when none failed (or none was given).
  int Failure() {
    std::lock_guard lock(mutex_);
    return failure_;
  }

 private:
  std::mutex mutex_;
  std::ostream& out_;
  StopRequest& stop_;
  int failure_ = 0;
};

std::string OutputFailureText(int code) {
  return std::string(kProgramName) + ": standard output cannot be written" +
         (code != 0 ? " (" + TrimSystemText(SystemErrorText(code)) + ")" : std::string()) +
         ": stopped, nothing more sent\n";
}

// The wire's pace, for the time left.
PaceOfWire PaceOf(const CliSettings& settings) {
  PaceOfWire pace;
  // Paced by the device, the time left counts no pause: a lower bound.
  pace.lineDelay = settings.devicePace.SetsPace() && !settings.pacing.lineDelay
                       ? milliseconds(0)
                       : LineDelay(settings.pacing, settings.baud.choice);
  pace.charDelay = settings.pacing.charDelay;
  pace.bitsPerCharacter = BitsPerCharacter(settings.dataBits, settings.parity, settings.stopBits);
  pace.baud = BitsPerSecond(settings.baud);
  return pace;
}

std::vector<std::string> ProgressLines(const std::vector<std::string>& ports,
                                       const std::vector<ProgressBoard::Entry>& entries,
                                       const PaceOfWire& pace) {
  std::vector<std::string> lines;
  const Clock::time_point now = Clock::now();
  for (std::size_t i = 0; i < ports.size(); ++i) {
    const ProgressBoard::Entry& e = entries[i];
    if (!e.progress) {
      lines.push_back(ports[i] +
                      (e.result ? "  " + std::string(ResultWord(e.result->status)) : "  opening"));
      continue;
    }
    if (e.result) {
      lines.push_back(ProgressLine(ports[i], *e.progress, e.result->elapsed, milliseconds(0)) +
                      "  " + std::string(ResultWord(e.result->status)));
      continue;
    }
    lines.push_back(ProgressLine(ports[i], *e.progress,
                                 std::chrono::duration_cast<milliseconds>(now - e.start),
                                 TimeLeft(*e.progress, pace)));
  }
  return lines;
}

// In place of the ports from `first` on, when the terminal has no room for them.
std::string HiddenPortsLine(const std::vector<ProgressBoard::Entry>& entries, std::size_t first) {
  std::size_t sent = 0, running = 0, failed = 0;
  for (std::size_t i = first; i < entries.size(); ++i) {
    const std::optional<PortResult>& result = entries[i].result;
    if (!result)
      ++running;
    else if (result->status == ExitStatus::Sent)
      ++sent;
    else
      ++failed;
  }
  return "+ " + std::to_string(entries.size() - first) + " more ports: " + std::to_string(running) +
         " running, " + std::to_string(sent) + " sent, " + std::to_string(failed) + " not sent";
}

// One thread a port. A port whose thread cannot start is finished at once, with the reason.
std::vector<std::jthread> StartPorts(const CliSettings& settings, const InstallerWire& wire,
                                     const StopRequest& stop, ComDeviceLayer& devices,
                                     ProgressBoard& board, SentLines* sentLines,
                                     const ReplySink& reply, const ThreadStarter& startThread) {
  std::vector<std::jthread> threads;
  threads.reserve(settings.ports.size());
  for (std::size_t i = 0; i < settings.ports.size(); ++i) {
    const std::string& port = settings.ports[i];
    board.Start(i);
    auto run = [&settings, &wire, &stop, &devices, &board, sentLines, &reply, &port, i] {
      auto onProgress = [&board, sentLines, &port, i](const TransferProgress& progress) {
        board.Update(i, progress);
        if (sentLines && progress.line == 0 && progress.linesSent > 0)
          sentLines->Say(port, progress);
      };
      const PortRunContext context{settings, wire, stop, onProgress, devices, reply};
      board.Finish(i, SendToPort(port, context));
    };
    try {
      threads.push_back(startThread(run));
    } catch (const std::system_error& error) {
      PortResult result;
      result.port = port;
      result.status = ExitStatus::Internal;
      result.message = "not started: " + TrimSystemText(error.code().message()) + ".";
      board.Finish(i, std::move(result));
    }
  }
  return threads;
}

// One drawing, fitted to the terminal as it is now.
void DrawOnce(ProgressDisplay& display, const ProgressBoard& board, const CliSettings& settings,
              const PaceOfWire& pace) {
  const std::vector<ProgressBoard::Entry> entries = board.Snapshot();
  display.Draw(FitToTerminal(ProgressLines(settings.ports, entries, pace), ErrorTerminalSize(),
                             [&](std::size_t first) { return HiddenPortsLine(entries, first); }));
}

// Redraws the display until every port has finished, then once more. After a second stop
// signal, the writes that devices hold are cut short, so that every port closes now.
void ShowUntilFinished(ProgressBoard& board, const CliSettings& settings, const StopRequest& stop,
                       AbortableDeviceLayer& devices, std::optional<ProgressDisplay>& display) {
  const PaceOfWire pace = PaceOf(settings);
  while (!board.WaitAllFinished(kRedraw)) {
    if (stop.Hurried()) devices.AbortWrites();
    if (display) DrawOnce(*display, board, settings, pace);
  }
  if (display) DrawOnce(*display, board, settings, pace);
}

// The errors, then the result ("Done." or the table), then the stop message as the last words.
// outputFailure: the code of a failed write of standard output during the run, if one failed.
ExitStatus Report(const std::vector<PortResult>& results, const CliSettings& settings,
                  const StopRequest& stop, int outputFailure, SendOutput output) {
  ExitStatus worst = ExitStatus::Sent;
  bool interrupted = false;
  for (const PortResult& r : results) {
    worst = Worse(worst, r.status);
    if (!r.message.empty())
      output.err << kProgramName << ": " << r.port << ": " << r.message << "\n";
    interrupted = interrupted || r.status == ExitStatus::Interrupted;
  }
  if (settings.verbosity != Verbosity::Quiet) {
    if (results.size() > 1)
      output.out << ResultTable(results);
    else if (results[0].status == ExitStatus::Sent)
      output.out << "Done.\n";
  }
  errno = 0;
  output.out.flush();
  if (!stop.ByOutput() && !output.out) outputFailure = errno;
  // The last words: every port is closed and nothing more goes out.
  if (stop.ByOutput() || !output.out) {
    output.err << OutputFailureText(outputFailure);
    worst = Worse(worst, ExitStatus::Write);
  } else if (interrupted) {
    output.err << kProgramName << ": stopped: interrupted, nothing more sent\n";
  }
  output.err.flush();
  return worst;
}

}  // namespace

std::jthread StartThread(std::function<void()> body) { return std::jthread(std::move(body)); }

ExitStatus SendToAll(const CliSettings& settings, const InstallerWire& wire, StopRequest& stop,
                     SendOutput output, const ThreadStarter& startThread) {
  // Remote port names open a network device; a stop also ends its waits while connecting. A second
  // stop aborts what every open device is writing.
  RoutingDeviceLayer routes([&stop] { return stop.Requested(); });
  AbortableDeviceLayer devices(routes);
  ProgressBoard board(settings.ports.size());
  std::optional<SentLines> sentLines;
  if (settings.verbosity == Verbosity::Verbose) sentLines.emplace(output.out, stop);
  std::optional<ProgressDisplay> display;
  if (output.progressTerminal && settings.verbosity == Verbosity::Normal)
    display.emplace(output.err);
  {
    std::vector<std::jthread> threads =
        StartPorts(settings, wire, stop, devices, board, sentLines ? &*sentLines : nullptr,
                   output.reply, startThread);
    ShowUntilFinished(board, settings, stop, devices, display);
  }  // every port's thread has ended here, and with it its port

  std::vector<PortResult> results;
  for (ProgressBoard::Entry& entry : board.Snapshot()) results.push_back(std::move(*entry.result));
  return Report(results, settings, stop, sentLines ? sentLines->Failure() : 0, output);
}
