/*
 * Finds a port given twice by comparing each name with the earlier ones, and knows network names
 * by their "://".
 */
#include "cli/port_identity.h"

#include "serial/com_values.h"

bool IsNetworkPortName(const std::string& name) { return name.find("://") != std::string::npos; }

std::optional<PortPair> PortNamedTwice(const std::vector<std::string>& ports) {
  for (std::size_t i = 0; i < ports.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (SamePort(ports[j], ports[i])) return PortPair{ports[j], ports[i]};
  return std::nullopt;
}
