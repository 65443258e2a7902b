#include "cli/port_run.h"

#include <chrono>

#include "cli/line_settings.h"
#include "serial/com_port.h"
#include "transfer/installer_transfer.h"
#include "window/error_text.h"

namespace {

class CliTransferHost : public TransferHost {
 public:
  CliTransferHost(const std::atomic<bool>& stop, const std::function<void(const Tally&)>& onTally,
                  PortResult& result)
      : stop_(stop), onTally_(onTally), result_(result) {}

  void ShowProgress(std::size_t, std::size_t) override {}
  void ShowDone() override { done_ = true; }
  bool StopRequested() const override { return stop_.load(std::memory_order_relaxed); }
  void ShowTally(const Tally& tally) override {
    result_.linesSent = tally.linesSent;
    result_.lines = tally.lines;
    if (onTally_) onTally_(tally);
  }
  bool Done() const { return done_; }

 private:
  const std::atomic<bool>& stop_;
  const std::function<void(const Tally&)>& onTally_;
  PortResult& result_;
  bool done_ = false;
};

}  // namespace

PortResult SendToPort(const std::string& port, const std::string& file, const CliSettings& settings,
                      const std::atomic<bool>& stop,
                      const std::function<void(const TransferHost::Tally&)>& onTally,
                      const ReplySink& reply, ComDeviceLayer& layer) {
  const auto start = std::chrono::steady_clock::now();
  PortResult result;
  result.port = port;
  CliTransferHost host(stop, onTally, result);
  try {
    // The port object goes before the result is settled: a port left open by a failure is
    // closed (its queue discarded, the tty's settings given back) on the way out of this block.
    TComPort com(layer);
    ApplyLineSettings(com, port, settings);
    InstallerTransfer transfer(com, host);
    transfer.SetPacing(settings.pacing);
    transfer.SetDevicePace(settings.devicePace, reply);
    transfer.Run(file);
    result.status = host.Done() ? ExitStatus::Sent : ExitStatus::Interrupted;
  } catch (const std::exception& error) {
    result.status = StatusOfError(error);
    result.message = ErrorBoxText(ErrorMessage(error));
  }
  result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  return result;
}
