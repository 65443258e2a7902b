// The contract tests' line under Wine: the far end's pseudo-terminal behind the test COM port.
#include <cstdlib>
#include <memory>

#include "contract_line.h"
#include "far_end.h"

struct ContractLine::Far {
  FarEnd end;
};

bool ContractLine::Available() { return FarEnd::Available(); }

ContractLine::ContractLine() : far_(std::make_unique<Far>()) { far_->end.OpenLine(); }
ContractLine::~ContractLine() = default;

std::string ContractLine::PortName() const { return FarEnd::PortName(); }
void ContractLine::Send(const std::string& bytes) { far_->end.Send(bytes); }
std::string ContractLine::WaitForBytes(std::size_t n, std::chrono::milliseconds limit) {
  return far_->end.WaitForBytes(n, limit);
}

// The far end reports the tty's settings as "speed=9600 stop=1 ...".
std::uint32_t ContractLine::Speed() {
  const std::string settings = far_->end.LineSettings();
  const std::string key = "speed=";
  const std::size_t at = settings.find(key);
  if (at == std::string::npos) return 0;
  return static_cast<std::uint32_t>(std::strtoul(settings.c_str() + at + key.size(), nullptr, 10));
}
