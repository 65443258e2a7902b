#include "cli/send_all.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "cli/port_run.h"
#include "cli/progress_display.h"
#include "cli/progress_line.h"
#include "transfer/pacing.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// What the display needs of each port, written by the port's thread, read by the main thread.
class ProgressBoard {
 public:
  explicit ProgressBoard(std::size_t ports) : entries_(ports) {}

  void Start(std::size_t i) {
    std::lock_guard lock(mutex_);
    entries_[i].start = Clock::now();
  }
  void Update(std::size_t i, const TransferHost::Tally& tally) {
    std::lock_guard lock(mutex_);
    entries_[i].tally = tally;
  }
  void Finish(std::size_t i, PortResult result) {
    {
      std::lock_guard lock(mutex_);
      entries_[i].result = std::move(result);
      ++finished_;
    }
    changed_.notify_all();
  }
  // Waits until every port has finished or the time is up; true when all have.
  bool WaitAllFinished(milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return finished_ == entries_.size(); });
  }

  struct Entry {
    Clock::time_point start{};
    std::optional<TransferHost::Tally> tally;
    std::optional<PortResult> result;
  };
  std::vector<Entry> Snapshot() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Entry> entries_;
  std::size_t finished_ = 0;
};

std::vector<std::string> ProgressLines(const std::vector<std::string>& ports,
                                       const std::vector<ProgressBoard::Entry>& entries, const PaceOfWire& pace) {
  std::vector<std::string> lines;
  const Clock::time_point now = Clock::now();
  for (std::size_t i = 0; i < ports.size(); ++i) {
    const ProgressBoard::Entry& e = entries[i];
    if (!e.tally) {
      lines.push_back(ports[i] + (e.result ? "  " + std::string(ResultWord(e.result->status)) : "  opening"));
      continue;
    }
    if (e.result) {
      lines.push_back(ProgressLine(ports[i], *e.tally, e.result->elapsed, milliseconds(0)) + "  " +
                      std::string(ResultWord(e.result->status)));
      continue;
    }
    lines.push_back(ProgressLine(ports[i], *e.tally, std::chrono::duration_cast<milliseconds>(now - e.start),
                                 TimeLeft(*e.tally, pace)));
  }
  return lines;
}

}  // namespace

ExitStatus SendToAll(const CliSettings& settings, const std::string& file, const std::atomic<bool>& stop,
                     SendOutput output) {
  const std::size_t count = settings.ports.size();
  ProgressBoard board(count);
  std::mutex outputMutex;  // the -v lines of several threads
  const bool verbose = settings.verbosity == Verbosity::Verbose;
  const bool showProgress = output.progressTerminal && settings.verbosity == Verbosity::Normal;

  std::vector<PortResult> results(count);
  {
    std::vector<std::jthread> threads;
    threads.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      threads.emplace_back([&, i] {
        const std::string& port = settings.ports[i];
        std::function<void(const TransferHost::Tally&)> onTally = [&, i](const TransferHost::Tally& tally) {
          board.Update(i, tally);
          if (verbose && tally.linesSent > 0) {
            std::lock_guard lock(outputMutex);
            output.out << port << ": line " << tally.linesSent << "/" << tally.lines << " sent" << std::endl;
          }
        };
        board.Start(i);
        PortResult result = SendToPort(port, file, settings, stop, onTally, output.reply);
        results[i] = result;
        board.Finish(i, std::move(result));
      });
    }

    PaceOfWire pace;
    // Paced by the device, the time left counts no pause: a lower bound.
    pace.lineDelay = settings.devicePace.SetsPace() && !settings.pacing.lineDelay
                         ? milliseconds(0)
                         : LineDelay(settings.pacing, settings.baudRate);
    pace.charDelay = settings.pacing.charDelay;
    pace.bitsPerCharacter = BitsPerCharacter(settings.dataBits, settings.parity, settings.stopBits);
    pace.baud = settings.baudRate == brCustom ? ComSettings{}.customBaudRate : NominalBaudRate(settings.baudRate);
    std::optional<ProgressDisplay> display;
    if (showProgress) display.emplace(output.err);
    while (!board.WaitAllFinished(milliseconds(200)))
      if (display) display->Draw(ProgressLines(settings.ports, board.Snapshot(), pace));
    if (display) display->Draw(ProgressLines(settings.ports, board.Snapshot(), pace));
  }  // every port's thread has ended here, and with it its port

  ExitStatus worst = ExitStatus::Sent;
  bool interrupted = false;
  for (const PortResult& r : results) {
    worst = Worse(worst, r.status);
    if (!r.message.empty()) output.err << kProgramName << ": " << r.port << ": " << r.message << "\n";
    interrupted = interrupted || r.status == ExitStatus::Interrupted;
  }
  if (settings.verbosity != Verbosity::Quiet) {
    if (count > 1)
      output.out << ResultTable(results);
    else if (results[0].status == ExitStatus::Sent)
      output.out << "Done.\n";
  }
  output.out.flush();
  // The last words: every port is closed and nothing more goes out.
  if (interrupted) output.err << kProgramName << ": stopped: interrupted, nothing more sent\n";
  output.err.flush();
  return worst;
}
