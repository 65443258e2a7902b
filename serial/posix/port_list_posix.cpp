// The serial ports of a POSIX system: the serial devices that sysfs shows, and the symbolic links
// in /dev and /dev/shm through which virtual null-modems (pseudo-terminal pairs) make themselves
// known.
#include "serial/posix/port_list_posix.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

unsigned char FoldCase(char c) {
  return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The legacy ttyS ports are all registered whether or not a UART answers at their address; the
// serial core tells which have one by the port's "type" attribute (0 is PORT_UNKNOWN). Asking the
// driver instead would mean opening the port, which raises DTR and RTS and can reset whatever is
// attached. A missing or unreadable attribute counts as no UART.
bool SysfsShowsUart(const fs::path& ttyEntry) {
  std::ifstream typeFile(ttyEntry / "type");
  long type = 0;
  if (!(typeFile >> type)) return false;
  return type != 0;
}

// A tty of /sys/class/tty is a serial device when hardware stands behind it (a "device" entry;
// virtual consoles, pseudo-terminals and the like have none), or when it is a Bluetooth serial
// link, whose entry may lack one.
void AddSysfsSerialDevices(const fs::path& sysRoot, const fs::path& devRoot,
                           std::vector<std::string>& ports) {
  std::error_code ec;
  fs::directory_iterator it(sysRoot / "class" / "tty", ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path entry = it->path();
    const std::string name = entry.filename().string();
    std::error_code statEc;
    const bool hasHardware = fs::exists(entry / "device", statEc);
    if (!hasHardware && !StartsWith(name, "rfcomm")) continue;
    const fs::path node = SysfsTtyNode(entry, devRoot);
    if (!fs::exists(node, statEc)) continue;
    if (StartsWith(name, "ttyS") && !SysfsShowsUart(entry)) continue;
    ports.push_back(node.string());
  }
}

// "pts/<number>" under devRoot, the way socat's link=... and similar tools name their end.
bool IsPseudoTerminal(const fs::path& target, const fs::path& devRoot) {
  const std::string name = target.filename().string();
  if (name.empty() ||
      !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  return target.parent_path() == (devRoot / "pts").lexically_normal();
}

// The links directly in `folder` that point to a pseudo-terminal under devRoot.
void AddPseudoTerminalLinks(const fs::path& folder, const fs::path& devRoot,
                            std::vector<std::string>& ports) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code linkEc;
    if (!it->is_symlink(linkEc)) continue;
    fs::path target = fs::read_symlink(it->path(), linkEc);
    if (linkEc) continue;
    if (target.is_relative()) target = folder / target;
    target = target.lexically_normal();
    // A link left behind by a tool that has ended points nowhere and cannot be opened.
    if (!IsPseudoTerminal(target, devRoot) || !fs::exists(target, linkEc)) continue;
    ports.push_back(it->path().string());
  }
}

}  // namespace

// The kernel announces the node's name (DEVNAME in uevent), which may differ from the sysfs
// entry's name; the entry's name when the file does not say.
fs::path SysfsTtyNode(const fs::path& ttyEntry, const fs::path& devRoot) {
  std::ifstream uevent(ttyEntry / "uevent");
  std::string line;
  while (std::getline(uevent, line))
    if (StartsWith(line, "DEVNAME=") && line.size() > 8) return devRoot / line.substr(8);
  return devRoot / ttyEntry.filename();
}

bool PortNameLess(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return FoldCase(x) < FoldCase(y); });
}

std::vector<std::string> ListSerialPorts(const fs::path& sysRoot, const fs::path& devRoot) {
  std::vector<std::string> ports;
  AddSysfsSerialDevices(sysRoot, devRoot, ports);
  AddPseudoTerminalLinks(devRoot, devRoot, ports);
  // /dev/shm is the one folder under /dev that every user may write: there a user without root
  // puts the link of a virtual null-modem (socat ... link=/dev/shm/ttyV0).
  AddPseudoTerminalLinks(devRoot / "shm", devRoot, ports);
  // Stable: names equal but for letter case keep the order in which they were found.
  std::stable_sort(ports.begin(), ports.end(), PortNameLess);
  return ports;
}

std::vector<std::string> ListSerialPorts() { return ListSerialPorts("/sys", "/dev"); }
