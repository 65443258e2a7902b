// What sysfs says of the listed ports: the driver bound to each tty's device and, for a USB
// adapter, the USB device's ids and strings. Reads files and links only: opening a port would
// raise DTR and RTS, and a legacy ttyS port may be the machine's console.
#include "serial/posix/port_details_posix.h"

#include "serial/posix/port_list_posix.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Attributes are short texts; a larger file is not an attribute (or not sysfs) and is cut here.
constexpr std::streamsize kAttributeLimit = 4096;

// An attribute's text without the line end and padding the kernel or the device adds; empty
// when the file is missing or unreadable.
std::string ReadAttribute(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string text(static_cast<std::size_t>(kAttributeLimit), '\0');
  in.read(text.data(), kAttributeLimit);
  text.resize(static_cast<std::size_t>(in.gcount()));
  const auto end = text.find_last_not_of(" \t\r\n");
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

// The last element of the link's target: a driver link leads to /sys/bus/<bus>/drivers/<name>.
std::string LinkName(const fs::path& link) {
  std::error_code ec;
  const fs::path target = fs::read_symlink(link, ec);
  return ec ? std::string() : target.filename().string();
}

bool IsWithin(const fs::path& path, const fs::path& folder) {
  const auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return f == folder.end();
}

// The USB device (the folder with idVendor and idProduct) at or above the tty's device: a tty
// hangs below the interface of the device it belongs to. Walks no higher than sysRoot.
void AddUsbDevice(const fs::path& ttyEntry, const fs::path& sysRoot, PortDetails& details) {
  std::error_code ec;
  const fs::path root = fs::canonical(sysRoot, ec);
  if (ec) return;
  fs::path device = fs::canonical(ttyEntry / "device", ec);
  if (ec) return;
  for (; IsWithin(device, root) && device != root; device = device.parent_path()) {
    std::error_code statEc;
    if (fs::is_regular_file(device / "idVendor", statEc) &&
        fs::is_regular_file(device / "idProduct", statEc)) {
      details.usbVendorId = ReadAttribute(device / "idVendor");
      details.usbProductId = ReadAttribute(device / "idProduct");
      details.manufacturer = ReadAttribute(device / "manufacturer");
      details.product = ReadAttribute(device / "product");
      details.serialNumber = ReadAttribute(device / "serial");
      return;
    }
  }
}

// The driver of the hardware behind the tty. Since Linux 6.5 the serial core puts two devices of
// its own bus, serial-base, between a UART's device and its tty (drivers "port" and "ctrl"): they
// say nothing of the hardware and are passed over.
std::string HardwareDriver(const fs::path& ttyEntry, const fs::path& sysRoot) {
  std::error_code ec;
  const fs::path root = fs::canonical(sysRoot, ec);
  if (ec) return {};
  fs::path device = fs::canonical(ttyEntry / "device", ec);
  if (ec) return {};
  while (IsWithin(device, root) && device != root &&
         LinkName(device / "subsystem") == "serial-base")
    device = device.parent_path();
  return LinkName(device / "driver");
}

PortDetails DescribeSysfsTty(const std::string& name, const fs::path& ttyEntry,
                             const fs::path& sysRoot) {
  PortDetails details;
  details.name = name;
  details.driver = HardwareDriver(ttyEntry, sysRoot);
  AddUsbDevice(ttyEntry, sysRoot, details);
  return details;
}

// The pseudo-terminal a listed link leads to, as an absolute path.
std::string LinkTarget(const fs::path& link) {
  std::error_code ec;
  fs::path target = fs::read_symlink(link, ec);
  if (ec) return {};
  if (target.is_relative()) target = link.parent_path() / target;
  return target.lexically_normal().string();
}

// Each tty of /sys/class/tty by the node the listing names it with.
std::map<std::string, fs::path> SysfsTtysByNode(const fs::path& sysRoot, const fs::path& devRoot) {
  std::map<std::string, fs::path> ttys;
  std::error_code ec;
  fs::directory_iterator it(sysRoot / "class" / "tty", ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec))
    ttys.emplace(SysfsTtyNode(it->path(), devRoot).string(), it->path());
  return ttys;
}

}  // namespace

std::vector<PortDetails> ListSerialPortDetails(const fs::path& sysRoot, const fs::path& devRoot) {
  const std::vector<std::string> names = ListSerialPorts(sysRoot, devRoot);
  const std::map<std::string, fs::path> ttys = SysfsTtysByNode(sysRoot, devRoot);
  std::vector<PortDetails> ports;
  ports.reserve(names.size());
  for (const std::string& name : names) {
    const auto tty = ttys.find(name);
    if (tty != ttys.end()) {
      ports.push_back(DescribeSysfsTty(name, tty->second, sysRoot));
    } else {
      // Not a tty of sysfs: one of the links to a pseudo-terminal.
      PortDetails details;
      details.name = name;
      details.linkTarget = LinkTarget(name);
      ports.push_back(std::move(details));
    }
  }
  return ports;
}

std::vector<PortDetails> ListSerialPortDetails() { return ListSerialPortDetails("/sys", "/dev"); }
