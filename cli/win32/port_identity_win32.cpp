/*
 * Decides whether two port names mean the same device, ignoring case throughout.
 */
#include "cli/port_identity.h"
#include "serial/com_values.h"

namespace {

// "\\.\COM7" and "COM7" open the same device.
std::string_view WithoutDevicePrefix(std::string_view name) {
  constexpr std::string_view kPrefix = "\\\\.\\";
  return name.starts_with(kPrefix) ? name.substr(kPrefix.size()) : name;
}

}  // namespace

bool SamePort(const std::string& a, const std::string& b) {
  // One network name is enough for both to be compared whole, device prefix included.
  if (IsNetworkPortName(a) || IsNetworkPortName(b)) return EqualIgnoringCase(a, b);
  return EqualIgnoringCase(WithoutDevicePrefix(a), WithoutDevicePrefix(b));
}
