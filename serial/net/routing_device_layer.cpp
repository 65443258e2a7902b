/*
 * Picks the opener by the port's name: names with a network scheme are parsed and connected over
 * TCP, others go to the local layer unchanged.
 */
#include "serial/net/routing_device_layer.h"

#include "serial/com_error.h"
#include "serial/net/net_port_name.h"

std::unique_ptr<ComDevice> RoutingDeviceLayer::Open(const std::string& port, int& systemCode) {
  if (!HasNetScheme(port)) return local_.Open(port, systemCode);
  const std::optional<NetPortName> name = ParseNetPortName(port);
  if (!name)
    throw EComPort(ceOpen, -1,
                   "not a network port name: use rfc2217://HOST:PORT or socket://HOST:PORT");
  return OpenNetworkDevice(*name, limits_, stop_);
}
