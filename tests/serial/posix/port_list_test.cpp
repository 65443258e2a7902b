// The serial port listing against fake sysfs and /dev trees, and the order of port names. Only
// injected roots are listed: the machine's own ttyS nodes may be its console.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fake_system_root.h"
#include "pty_pair.h"
#include "serial/posix/port_list_posix.h"

namespace fs = std::filesystem;

namespace {

struct OrderCase {
  const char* a;
  const char* b;
  bool aBeforeB;
};

class PortNameOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(PortNameOrder, ComparesCharacterByCharacterIgnoringCase) {
  const OrderCase& c = GetParam();
  EXPECT_EQ(PortNameLess(c.a, c.b), c.aBeforeB) << '"' << c.a << "\" < \"" << c.b << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Table, PortNameOrder,
    ::testing::Values(
        // No numeric ordering: COM1, COM10, COM2, COM3.
        OrderCase{"COM1", "COM10", true}, OrderCase{"COM10", "COM2", true},
        OrderCase{"COM2", "COM10", false}, OrderCase{"COM2", "COM3", true},
        OrderCase{"COM3", "COM2", false},
        // Letter case plays no part, either way round; equal names are not ordered.
        OrderCase{"com2", "COM3", true}, OrderCase{"COM2", "com3", true},
        OrderCase{"com10", "COM2", true}, OrderCase{"COM1", "com1", false},
        OrderCase{"com1", "COM1", false}, OrderCase{"COM1", "COM1", false},
        // A prefix comes first; the empty name before all.
        OrderCase{"COM", "COM1", true}, OrderCase{"COM1", "COM", false}, OrderCase{"", "A", true},
        OrderCase{"A", "", false},
        // Device paths: ttyS before ttyUSB ('s' < 'u'), ttyACM before ttyAMA.
        OrderCase{"/dev/ttyS0", "/dev/ttyUSB0", true},
        OrderCase{"/dev/ttyACM0", "/dev/ttyama0", true},
        OrderCase{"/dev/ttyUSB0", "/dev/ttyS1", false}),
    [](const testing::TestParamInfo<OrderCase>& info) {
      // The two names, letters and digits only, and the case's place (two cases may differ
      // only in what is dropped).
      std::string name;
      for (const char* side : {info.param.a, info.param.b}) {
        name += '_';
        for (const char* p = side; *p; ++p)
          if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      }
      return "Case" + std::to_string(info.index) + name;
    });

// The listing on a fake root: ttys in sysfs, nodes and links in /dev.
class FakeTree : public FakeSystemRoot {
 protected:
  static void Touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p).put('\n');
  }
  // A tty as sysfs shows it; withHardware gives it the "device" entry of a real device.
  void SysTty(const std::string& name, bool withHardware, const std::string& devName = "") {
    const fs::path entry = Sys() / "class" / "tty" / name;
    fs::create_directories(entry);
    if (withHardware) fs::create_directories(entry / "device");
    std::ofstream uevent(entry / "uevent");
    uevent << "MAJOR=4\nMINOR=64\n";
    if (!devName.empty()) uevent << "DEVNAME=" << devName << "\n";
  }
  // The serial core's port type attribute of a tty, as the kernel writes it (a number and a
  // line end).
  void SysType(const std::string& name, const std::string& contents) {
    std::ofstream(Sys() / "class" / "tty" / name / "type") << contents;
  }
  void DevNode(const std::string& name) { Touch(Dev() / name); }
  void DevLink(const std::string& name, const fs::path& target) {
    fs::create_symlink(target, Dev() / name);
  }

  std::vector<std::string> List() const { return ListSerialPorts(Sys(), Dev()); }
};

TEST_F(FakeTree, ListsSerialHardwareAndSkipsVirtualTtysAndUartlessLegacyPorts) {
  SysTty("ttyS0", true);
  SysType("ttyS0", "4\n");
  SysTty("ttyS1", true);  // registered, but no UART at its address
  SysType("ttyS1", "0\n");
  SysTty("ttyUSB0", true);
  SysTty("ttyACM0", true);
  SysTty("ttyAMA0", true);
  SysTty("ttymxc1", true);
  SysTty("rfcomm0", false);  // Bluetooth: no device entry needed
  SysTty("tty0", false);
  SysTty("console", false);
  SysTty("ptmx", false);
  SysTty("ttyUSB1", true);  // announced but without a node under /dev
  for (const char* n : {"ttyS0", "ttyS1", "ttyUSB0", "ttyACM0", "ttyAMA0", "ttymxc1", "rfcomm0",
                        "tty0", "console", "ptmx"})
    DevNode(n);

  EXPECT_EQ(List(),
            (std::vector<std::string>{DevPath("rfcomm0"), DevPath("ttyACM0"), DevPath("ttyAMA0"),
                                      DevPath("ttymxc1"), DevPath("ttyS0"), DevPath("ttyUSB0")}));
}

// Whether a legacy ttyS port is listed follows from its sysfs type attribute alone. The device
// nodes of the fake tree are plain files: a listing that tried to open one and ask its driver
// would get no answer and drop every port.
struct UartTypeCase {
  const char* name;
  std::optional<std::string> type;  // nullopt: no attribute at all
  bool listed;
};

// Names the case in test listings (ctest takes them from there).
void PrintTo(const UartTypeCase& c, std::ostream* os) { *os << c.name; }

class LegacyPortType : public FakeTree, public ::testing::WithParamInterface<UartTypeCase> {};

TEST_P(LegacyPortType, DecidesFromSysfsAlone) {
  const UartTypeCase& c = GetParam();
  SysTty("ttyS3", true);
  if (c.type) SysType("ttyS3", *c.type);
  DevNode("ttyS3");
  EXPECT_EQ(List(),
            c.listed ? std::vector<std::string>{DevPath("ttyS3")} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, LegacyPortType,
                         ::testing::Values(UartTypeCase{"Uart16550A", "4\n", true},
                                           UartTypeCase{"Uart8250", "1\n", true},
                                           UartTypeCase{"LargeTypeNumber", "123\n", true},
                                           UartTypeCase{"Unknown", "0\n", false},
                                           UartTypeCase{"NoAttribute", std::nullopt, false},
                                           UartTypeCase{"EmptyAttribute", "", false},
                                           UartTypeCase{"NotANumber", "unknown\n", false}),
                         [](const ::testing::TestParamInfo<UartTypeCase>& info) {
                           return std::string(info.param.name);
                         });

// Only the legacy ports need a type: other serial hardware is listed without one.
TEST_F(FakeTree, OtherSerialHardwareNeedsNoType) {
  SysTty("ttyUSB0", true);
  SysType("ttyUSB0", "0\n");
  SysTty("ttyAMA0", true);
  for (const char* n : {"ttyUSB0", "ttyAMA0"}) DevNode(n);
  EXPECT_EQ(List(), (std::vector<std::string>{DevPath("ttyAMA0"), DevPath("ttyUSB0")}));
}

TEST_F(FakeTree, NamesTheNodeThatTheKernelAnnounces) {
  SysTty("ttyGS0", true, "gadget/serial0");
  DevNode("gadget/serial0");
  EXPECT_EQ(List(), (std::vector<std::string>{DevPath("gadget/serial0")}));
}

TEST_F(FakeTree, ListsLinksDirectlyInDevThatPointToPseudoTerminals) {
  DevNode("pts/3");
  DevNode("pts/4");
  DevNode("pts/ptmx");
  DevNode("sr0");
  DevLink("ttyV0", Dev() / "pts" / "3");  // absolute, as socat makes it
  DevLink("ttyV1", "pts/4");              // relative to /dev
  DevLink("ttyV2", Dev() / "pts" / "9");  // left behind: its terminal is gone
  DevLink("ptmx", "pts/ptmx");            // the multiplexer, not a terminal
  DevLink("cdrom", "sr0");
  DevLink("stdin", "/proc/self/fd/0");
  fs::create_directories(Dev() / "serial" / "by-id");
  fs::create_symlink(Dev() / "pts" / "3",
                     Dev() / "serial" / "by-id" / "nested");  // not directly in /dev
  DevNode("ttyV3");                                           // a plain file, not a link

  EXPECT_EQ(List(), (std::vector<std::string>{DevPath("ttyV0"), DevPath("ttyV1")}));
}

// /dev/shm, writable by every user: where a user without root links a virtual null-modem.
TEST_F(FakeTree, ListsLinksDirectlyInDevShmThatPointToPseudoTerminals) {
  DevNode("pts/5");
  DevNode("pts/6");
  fs::create_directories(Dev() / "shm" / "sub");
  fs::create_symlink(Dev() / "pts" / "5", Dev() / "shm" / "ttyV0");  // absolute, as socat makes it
  fs::create_symlink("../pts/6", Dev() / "shm" / "ttyV1");           // relative to /dev/shm
  fs::create_symlink(Dev() / "pts" / "7", Dev() / "shm" / "ttyV2");  // left behind
  fs::create_symlink(Dev() / "pts" / "5",
                     Dev() / "shm" / "sub" / "deep");  // not directly in /dev/shm
  Touch(Dev() / "shm" / "sem.veska");                  // a plain file

  EXPECT_EQ(List(), (std::vector<std::string>{DevPath("shm/ttyV0"), DevPath("shm/ttyV1")}));
}

TEST_F(FakeTree, FindsALinkToARealPseudoTerminal) {
  PtyPair pty;
  const fs::path real = pty.SlavePath();
  ASSERT_EQ(real.parent_path(), fs::path("/dev/pts"));
  fs::remove(Dev() / "pts");
  fs::create_directory_symlink("/dev/pts", Dev() / "pts");
  DevLink("ttyVeska", Dev() / "pts" / real.filename());
  EXPECT_EQ(List(), (std::vector<std::string>{DevPath("ttyVeska")}));
}

TEST_F(FakeTree, SortsIgnoringCaseCharacterByCharacter) {
  for (const char* n : {"ttyUSB10", "ttyUSB2", "ttyUSB1"}) {
    SysTty(n, true);
    DevNode(n);
  }
  DevNode("pts/1");
  DevLink("TTYV0", "pts/1");
  DevLink("ttyu", "pts/1");
  EXPECT_EQ(List(),
            (std::vector<std::string>{DevPath("ttyu"), DevPath("ttyUSB1"), DevPath("ttyUSB10"),
                                      DevPath("ttyUSB2"), DevPath("TTYV0")}));
}

TEST_F(FakeTree, MissingRootsGiveAnEmptyList) {
  EXPECT_TRUE(ListSerialPorts(root_ / "nothing", root_ / "nowhere").empty());
  EXPECT_TRUE(List().empty());
}

}  // namespace
