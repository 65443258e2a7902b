// The contract tests' line on POSIX: a pseudo-terminal pair recorded from its master.
#include <memory>

#include "contract_line.h"
#include "pty_pair.h"
#include "termios_probe.h"

struct ContractLine::Far {
  PtyPair pty;
};

bool ContractLine::Available() { return true; }

// Recording starts with the line, so bytes arriving before the first WaitForBytes are kept.
ContractLine::ContractLine() : far_(std::make_unique<Far>()) { far_->pty.StartRecording(); }
// Defaulted here, where Far is complete, because destroying it needs the full type.
ContractLine::~ContractLine() = default;

std::string ContractLine::PortName() const { return far_->pty.SlavePath(); }
void ContractLine::Send(const std::string& bytes) { far_->pty.SendFromDevice(bytes); }
std::string ContractLine::WaitForBytes(std::size_t n, std::chrono::milliseconds limit) {
  return far_->pty.WaitForBytes(n, limit);
}

std::uint32_t ContractLine::Speed() {
  const ProbedSpeed speed = ProbeSpeed(far_->pty.SlaveFd());
  // Gives the output speed alone, or 0 when the probe fails.
  return speed.ok ? speed.output : 0;
}
