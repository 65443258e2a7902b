// What the listing says of each port, read from fake sysfs and /dev trees laid out as the kernel
// lays them out (class entries linking into the device tree, drivers as links into the bus
// folders, a USB device above its interface). Only injected roots are read: the machine's own
// ttyS nodes may be its console.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fake_system_root.h"
#include "pty_pair.h"
#include "serial/posix/port_details_posix.h"
#include "serial/posix/port_list_posix.h"

namespace fs = std::filesystem;

namespace {

// The strings of a USB device folder; an empty one is left out, as a device without it has none.
struct UsbStrings {
  std::string idVendor, idProduct, manufacturer, product, serial;
};

class FakeSysfs : public FakeSystemRoot {
 protected:
  static void Write(const fs::path& file, const std::string& contents) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << contents;
  }
  // A device folder under sys/devices, given relative to it.
  fs::path Device(const std::string& relative) {
    const fs::path folder = Sys() / "devices" / relative;
    fs::create_directories(folder);
    return folder;
  }
  void UsbDevice(const fs::path& folder, const UsbStrings& s) {
    const std::pair<const char*, const std::string*> files[] = {{"idVendor", &s.idVendor},
                                                                {"idProduct", &s.idProduct},
                                                                {"manufacturer", &s.manufacturer},
                                                                {"product", &s.product},
                                                                {"serial", &s.serial}};
    for (const auto& [name, value] : files)
      if (!value->empty()) Write(folder / name, *value + "\n");
  }
  // Binds a driver of the bus to the device folder, as the kernel's "driver" and "subsystem"
  // links do.
  void BindDriver(const fs::path& device, const std::string& bus, const std::string& driver) {
    const fs::path target = Sys() / "bus" / bus / "drivers" / driver;
    fs::create_directories(target);
    fs::create_directory_symlink(fs::relative(target, device), device / "driver");
    fs::create_directory_symlink(fs::relative(Sys() / "bus" / bus, device), device / "subsystem");
  }
  // The tty "name" of device: its folder under the device, the class entry linking to it, its
  // "device" link back up, and its node under /dev.
  void Tty(const fs::path& device, const std::string& name, const std::string& devName = "") {
    const fs::path entry = device / "tty" / name;
    fs::create_directories(entry);
    fs::create_directory_symlink(fs::relative(device, entry), entry / "device");
    Write(entry / "uevent",
          "MAJOR=188\nMINOR=0\nDEVNAME=" + (devName.empty() ? name : devName) + "\n");
    fs::create_directory_symlink(fs::relative(entry, Sys() / "class" / "tty"),
                                 Sys() / "class" / "tty" / name);
    Write(Dev() / (devName.empty() ? name : devName), "");
  }

  std::vector<PortDetails> Details() const { return ListSerialPortDetails(Sys(), Dev()); }
};

// What a test expects of one port, in the order of the struct.
std::vector<std::string> Fields(const PortDetails& p) {
  return {p.name,    p.driver,       p.usbVendorId,  p.usbProductId, p.manufacturer,
          p.product, p.serialNumber, p.friendlyName, p.linkTarget};
}

TEST_F(FakeSysfs, DescribesEachKindOfPortFromTheDeviceTree) {
  // A USB serial converter: the tty hangs below the converter's port, below the interface,
  // below the USB device, below the root hub (which has ids of its own).
  const fs::path hub = Device("pci0000:00/0000:00:14.0/usb1");
  UsbDevice(hub, {"1d6b", "0002", "Linux Foundation", "xHCI Host Controller", "0000:00:14.0"});
  const fs::path ftdi = Device("pci0000:00/0000:00:14.0/usb1/1-2");
  UsbDevice(ftdi, {"0403", "6001", "FTDI   ", "FT232R USB UART", "A50285BI"});
  const fs::path converterPort = Device("pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0");
  BindDriver(converterPort, "usb-serial", "ftdi_sio");
  Tty(converterPort, "ttyUSB0");
  // A CDC ACM device: the tty hangs below the interface the driver is bound to; no serial number.
  const fs::path acm = Device("pci0000:00/0000:00:14.0/usb1/1-3");
  UsbDevice(acm, {"2341", "0043", "Arduino (www.arduino.cc)", "", ""});
  const fs::path acmInterface = Device("pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0");
  BindDriver(acmInterface, "usb", "cdc_acm");
  Tty(acmInterface, "ttyACM0");
  // A legacy UART: a driver, nothing of USB. Since Linux 6.5 the serial core's own controller
  // and port devices stand between the UART and its tty.
  const fs::path uart = Device("pnp0/00:04");
  BindDriver(uart, "pnp", "serial");
  const fs::path controller = Device("pnp0/00:04/00:04:0");
  BindDriver(controller, "serial-base", "ctrl");
  const fs::path uartPort = Device("pnp0/00:04/00:04:0/00:04:0.0");
  BindDriver(uartPort, "serial-base", "port");
  Tty(uartPort, "ttyS0");
  Write(Sys() / "class" / "tty" / "ttyS0" / "type", "4\n");
  // An on-chip UART whose device has no driver bound; the node named by the kernel.
  Tty(Device("platform/fe201000.serial"), "ttyAMA0", "serial/ama0");
  // A virtual null-modem's link.
  Write(Dev() / "pts" / "3", "");
  fs::create_symlink("pts/3", Dev() / "ttyV0");

  const std::vector<PortDetails> details = Details();
  ASSERT_EQ(details.size(), 5u);
  EXPECT_EQ(Fields(details[0]),
            (std::vector<std::string>{DevPath("serial/ama0"), "", "", "", "", "", "", "", ""}));
  EXPECT_EQ(Fields(details[1]),
            (std::vector<std::string>{DevPath("ttyACM0"), "cdc_acm", "2341", "0043",
                                      "Arduino (www.arduino.cc)", "", "", "", ""}));
  EXPECT_EQ(Fields(details[2]),
            (std::vector<std::string>{DevPath("ttyS0"), "serial", "", "", "", "", "", "", ""}));
  EXPECT_EQ(Fields(details[3]),
            (std::vector<std::string>{DevPath("ttyUSB0"), "ftdi_sio", "0403", "6001", "FTDI",
                                      "FT232R USB UART", "A50285BI", "", ""}));
  EXPECT_EQ(Fields(details[4]), (std::vector<std::string>{DevPath("ttyV0"), "", "", "", "", "", "",
                                                          "", DevPath("pts/3")}));
}

// The details list exactly the ports of the listing, in its order: a tty the listing leaves out
// (a legacy port without a UART, a virtual console) is not described either.
TEST_F(FakeSysfs, ListsThePortsOfTheListingInItsOrder) {
  const fs::path uart = Device("pnp0/00:05");
  BindDriver(uart, "pnp", "serial");
  Tty(uart, "ttyS1");
  Write(Sys() / "class" / "tty" / "ttyS1" / "type", "0\n");
  Tty(Device("virtual/tty/tty0"), "tty0");
  fs::remove(Sys() / "class" / "tty" / "tty0" / "device");
  for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyUSB1"})
    Tty(Device(std::string("usb/") + name), name);

  std::vector<std::string> names;
  for (const PortDetails& p : Details()) names.push_back(p.name);
  EXPECT_EQ(names, ListSerialPorts(Sys(), Dev()));
  EXPECT_EQ(names, (std::vector<std::string>{DevPath("ttyUSB1"), DevPath("ttyUSB10"),
                                             DevPath("ttyUSB2")}));
}

// The walk up to the USB device ends at the sysfs root: ids lying above it are not the port's.
TEST_F(FakeSysfs, LooksForTheUsbDeviceWithinSysfsOnly) {
  UsbDevice(root_, {"dead", "beef", "Outside", "Not sysfs", "X"});
  UsbDevice(Sys(), {"dead", "beef", "Outside", "Not sysfs", "X"});
  const fs::path device = Device("platform/serial8250");
  BindDriver(device, "platform", "serial8250");
  Tty(device, "ttyS2");
  Write(Sys() / "class" / "tty" / "ttyS2" / "type", "4\n");

  const std::vector<PortDetails> details = Details();
  ASSERT_EQ(details.size(), 1u);
  EXPECT_EQ(Fields(details[0]),
            (std::vector<std::string>{DevPath("ttyS2"), "serial8250", "", "", "", "", "", "", ""}));
}

TEST_F(FakeSysfs, DescribesALinkToARealPseudoTerminal) {
  PtyPair pty;
  const fs::path real = pty.SlavePath();
  fs::remove(Dev() / "pts");
  fs::create_directory_symlink("/dev/pts", Dev() / "pts");
  fs::create_directories(Dev() / "shm");
  fs::create_symlink(Dev() / "pts" / real.filename(), Dev() / "shm" / "ttyVeska");

  const std::vector<PortDetails> details = Details();
  ASSERT_EQ(details.size(), 1u);
  EXPECT_EQ(details[0].name, DevPath("shm/ttyVeska"));
  EXPECT_EQ(details[0].linkTarget, (Dev() / "pts" / real.filename()).string());
  EXPECT_EQ(details[0].driver, "");
  EXPECT_EQ(details[0].usbVendorId, "");
}

TEST_F(FakeSysfs, MissingRootsGiveNoPorts) {
  EXPECT_TRUE(ListSerialPortDetails(root_ / "nothing", root_ / "nowhere").empty());
  EXPECT_TRUE(Details().empty());
}

}  // namespace
