// The serial port listing against fake sysfs and /dev trees, and the order of port names.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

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
        OrderCase{"COM", "COM1", true}, OrderCase{"COM1", "COM", false},
        OrderCase{"", "A", true}, OrderCase{"A", "", false},
        // Device paths: ttyS before ttyUSB ('s' < 'u'), ttyACM before ttyAMA.
        OrderCase{"/dev/ttyS0", "/dev/ttyUSB0", true}, OrderCase{"/dev/ttyACM0", "/dev/ttyama0", true},
        OrderCase{"/dev/ttyUSB0", "/dev/ttyS1", false}));

// A fake root with sys/ and dev/ below it, removed at the end.
class FakeTree : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string pattern = (fs::temp_directory_path() / "veska-ports-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    root_ = buf.data();
    fs::create_directories(Sys() / "class" / "tty");
    fs::create_directories(Dev() / "pts");
  }
  void TearDown() override {
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }

  fs::path Sys() const { return root_ / "sys"; }
  fs::path Dev() const { return root_ / "dev"; }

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
  void DevNode(const std::string& name) { Touch(Dev() / name); }
  void DevLink(const std::string& name, const fs::path& target) { fs::create_symlink(target, Dev() / name); }

  std::vector<std::string> List(const UartProbe& probe) const { return ListSerialPorts(Sys(), Dev(), probe); }
  std::string DevPath(const std::string& name) const { return (Dev() / name).string(); }

  fs::path root_;
};

UartProbe UartsAt(std::set<std::string> withUart, std::vector<std::string>* asked = nullptr) {
  return [withUart, asked](const fs::path& device) {
    if (asked) asked->push_back(device.filename().string());
    return withUart.count(device.filename().string()) > 0;
  };
}

TEST_F(FakeTree, ListsSerialHardwareAndSkipsVirtualTtysAndUartlessLegacyPorts) {
  SysTty("ttyS0", true);
  SysTty("ttyS1", true);  // registered, but no UART answers
  SysTty("ttyUSB0", true);
  SysTty("ttyACM0", true);
  SysTty("ttyAMA0", true);
  SysTty("ttymxc1", true);
  SysTty("rfcomm0", false);  // Bluetooth: no device entry needed
  SysTty("tty0", false);
  SysTty("console", false);
  SysTty("ptmx", false);
  SysTty("ttyUSB1", true);  // announced but without a node under /dev
  for (const char* n : {"ttyS0", "ttyS1", "ttyUSB0", "ttyACM0", "ttyAMA0", "ttymxc1", "rfcomm0", "tty0",
                        "console", "ptmx"})
    DevNode(n);

  std::vector<std::string> asked;
  EXPECT_EQ(List(UartsAt({"ttyS0"}, &asked)),
            (std::vector<std::string>{DevPath("rfcomm0"), DevPath("ttyACM0"), DevPath("ttyAMA0"),
                                      DevPath("ttymxc1"), DevPath("ttyS0"), DevPath("ttyUSB0")}));
  // Only the legacy ports are asked for a UART, by their node under /dev.
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{"ttyS0", "ttyS1"}));
}

TEST_F(FakeTree, NamesTheNodeThatTheKernelAnnounces) {
  SysTty("ttyGS0", true, "gadget/serial0");
  DevNode("gadget/serial0");
  EXPECT_EQ(List(UartsAt({})), (std::vector<std::string>{DevPath("gadget/serial0")}));
}

TEST_F(FakeTree, ListsLinksDirectlyInDevThatPointToPseudoTerminals) {
  DevNode("pts/3");
  DevNode("pts/4");
  DevNode("pts/ptmx");
  DevNode("sr0");
  DevLink("ttyV0", Dev() / "pts" / "3");      // absolute, as socat makes it
  DevLink("ttyV1", "pts/4");                  // relative to /dev
  DevLink("ttyV2", Dev() / "pts" / "9");      // left behind: its terminal is gone
  DevLink("ptmx", "pts/ptmx");                // the multiplexer, not a terminal
  DevLink("cdrom", "sr0");
  DevLink("stdin", "/proc/self/fd/0");
  fs::create_directories(Dev() / "serial" / "by-id");
  fs::create_symlink(Dev() / "pts" / "3", Dev() / "serial" / "by-id" / "nested");  // not directly in /dev
  DevNode("ttyV3");                           // a plain file, not a link

  EXPECT_EQ(List(UartsAt({})), (std::vector<std::string>{DevPath("ttyV0"), DevPath("ttyV1")}));
}

TEST_F(FakeTree, FindsALinkToARealPseudoTerminal) {
  PtyPair pty;
  const fs::path real = pty.SlavePath();
  ASSERT_EQ(real.parent_path(), fs::path("/dev/pts"));
  fs::remove(Dev() / "pts");
  fs::create_directory_symlink("/dev/pts", Dev() / "pts");
  DevLink("ttyVeska", Dev() / "pts" / real.filename());
  EXPECT_EQ(List(UartsAt({})), (std::vector<std::string>{DevPath("ttyVeska")}));
}

TEST_F(FakeTree, SortsIgnoringCaseCharacterByCharacter) {
  for (const char* n : {"ttyUSB10", "ttyUSB2", "ttyUSB1"}) {
    SysTty(n, true);
    DevNode(n);
  }
  DevNode("pts/1");
  DevLink("TTYV0", "pts/1");
  DevLink("ttyu", "pts/1");
  EXPECT_EQ(List(UartsAt({})),
            (std::vector<std::string>{DevPath("ttyu"), DevPath("ttyUSB1"), DevPath("ttyUSB10"),
                                      DevPath("ttyUSB2"), DevPath("TTYV0")}));
}

TEST_F(FakeTree, MissingRootsGiveAnEmptyList) {
  EXPECT_TRUE(ListSerialPorts(root_ / "nothing", root_ / "nowhere", UartsAt({})).empty());
  EXPECT_TRUE(List(UartsAt({})).empty());
}

TEST(UartProbe, SaysNoForANodeThatIsNotASerialPort) {
  EXPECT_FALSE(HasUart("/dev/null"));
  EXPECT_FALSE(HasUart("/nonexistent/ttyS0"));
  // A pseudo-terminal has no UART behind it either.
  PtyPair pty;
  EXPECT_FALSE(HasUart(pty.SlavePath()));
}

// Asks HasUart in a child process running as an unprivileged user (root is never kept out of
// an exclusively held terminal). Returns 1 for yes, 0 for no.
int HasUartAsNobody(const fs::path& device) {
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    _exit(HasUart(device) ? 1 : 0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(UartProbe, APortHeldExclusivelyStaysAPort) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  PtyPair pty;
  const fs::path slave = pty.SlavePath();
  ASSERT_EQ(chmod(slave.c_str(), 0666), 0);
  // Free, the pseudo-terminal opens and answers that it has no UART.
  EXPECT_EQ(HasUartAsNobody(slave), 0);
  // Held as the port object holds its device, the probe cannot ask it; it is in use, so it is a
  // port (otherwise an open port would vanish from the dialog's list while it is open).
  const int holder = open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(ioctl(holder, TIOCEXCL), 0);
  EXPECT_EQ(HasUartAsNobody(slave), 1);
  close(holder);
}

TEST(SystemPortList, IsSortedAndNamesExistingNodes) {
  const std::vector<std::string> ports = ListSerialPorts();
  EXPECT_TRUE(std::is_sorted(ports.begin(), ports.end(), PortNameLess));
  for (const std::string& p : ports) EXPECT_TRUE(fs::exists(p)) << p;
}

}  // namespace
