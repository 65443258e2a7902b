// Centring with the frame under a real window manager: a virtual X server of the test's own with
// openbox on it, the xcb platform, the real main window and Setup dialog. openbox frames a window
// after it is mapped without moving its client area, so the frame is only known afterwards.
#include <fcntl.h>
#include <xcb/xcb.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/qt/frame_centring.h"
#include "app/qt/message_boxes.h"
#include "app/qt/qt_main_window.h"
#include "app/qt/veska_application.h"
#include "working_directory.h"

extern char** environ;

namespace {

bool windowManagerUp = false;

pid_t Spawn(std::vector<const char*> argv) {
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv.data()), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Xvfb and openbox for the whole test program; DISPLAY names the server once both are up.
class Desktop {
 public:
  Desktop() {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    xvfb_ = Spawn({"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    ::close(fds[1]);
    pollfd ready{fds[0], POLLIN, 0};
    char number[16] = {};
    const bool started = xvfb_ > 0 && poll(&ready, 1, 10000) == 1 && ::read(fds[0], number, sizeof number - 1) > 0;
    ::close(fds[0]);
    if (!started) return;
    setenv("DISPLAY", (":" + std::string(number, std::strcspn(number, "\n"))).c_str(), 1);
    openbox_ = Spawn({"openbox", "--sm-disable"});
    if (openbox_ <= 0) return;
    // openbox announces itself on the root window once it manages the screen.
    for (int i = 0; i < 100 && !up_; ++i) {
      up_ = std::system("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") == 0;
      if (!up_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~Desktop() {
    for (pid_t pid : {openbox_, xvfb_})
      if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
  }
  bool Up() const { return up_; }

 private:
  pid_t xvfb_ = -1;
  pid_t openbox_ = -1;
  bool up_ = false;
};

class NoBoxes : public MessageBoxes {
 public:
  void ShowError(QWidget*, const QString&, const QString&) override {}
  void ShowMessage(QWidget*, const QString&, const QString&) override {}
};

std::vector<std::string> NoPorts() { return {}; }

std::string Listed(const std::vector<QPoint>& positions) {
  std::string text;
  for (const QPoint& p : positions) text += " (" + std::to_string(p.x()) + "," + std::to_string(p.y()) + ")";
  return text;
}

// Handles events until the window is framed and its frame has stayed where it is for a while;
// every client-area position seen after the first frame, in order.
std::vector<QPoint> SettledPositions(const QWidget& window) {
  std::vector<QPoint> seen;
  QElapsedTimer total, still;
  total.start();
  QRect last;
  while (total.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (FrameMargins(window).isNull()) continue;
    if (seen.empty() || seen.back() != window.geometry().topLeft()) seen.push_back(window.geometry().topLeft());
    if (window.frameGeometry() != last) {
      last = window.frameGeometry();
      still.start();
    } else if (still.elapsed() > 400) {
      break;
    }
  }
  return seen;
}

// The frame's top-left corner is where centring puts it, to the pixel the halving rounds away.
void ExpectFrameCentred(const QWidget& window, const QRect& area) {
  const QRect frame = window.frameGeometry();
  const int left = area.left() + (area.width() - frame.width()) / 2;
  const int top = area.top() + (area.height() - frame.height()) / 2;
  EXPECT_LE(std::abs(frame.left() - left), 1) << frame.left() << " for " << left;
  EXPECT_LE(std::abs(frame.top() - top), 1) << frame.top() << " for " << top;
}

// A panel along the top of the screen, as a desktop's task bar: a dock window that reserves a
// strip, which the window manager then leaves out of the screen's available area.
class TopPanel {
 public:
  explicit TopPanel(int height) : connection_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection_)) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, screen->width_in_pixels,
                      static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0,
                      nullptr);
    const xcb_atom_t dock = Atom("_NET_WM_WINDOW_TYPE_DOCK");
    Set("_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, {dock});
    const auto h = static_cast<std::uint32_t>(height);
    const std::uint32_t right = screen->width_in_pixels - 1u;
    // left, right, top, bottom; then the start and end of each strip along its edge.
    Set("_NET_WM_STRUT", XCB_ATOM_CARDINAL, {0, 0, h, 0});
    Set("_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL, {0, 0, h, 0, 0, 0, 0, 0, 0, right, 0, 0});
    xcb_map_window(connection_, window_);
    xcb_flush(connection_);
  }
  ~TopPanel() {
    if (window_ != XCB_WINDOW_NONE) xcb_destroy_window(connection_, window_);
    xcb_flush(connection_);
    xcb_disconnect(connection_);
  }
  TopPanel(const TopPanel&) = delete;
  TopPanel& operator=(const TopPanel&) = delete;

 private:
  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (reply) atom = reply->atom;
    std::free(reply);
    return atom;
  }
  void Set(const char* property, xcb_atom_t type, std::vector<std::uint32_t> values) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, Atom(property), type, 32,
                        static_cast<std::uint32_t>(values.size()), values.data());
  }

  xcb_connection_t* connection_;
  xcb_window_t window_ = XCB_WINDOW_NONE;
};

// Handles events until the condition holds, for a few seconds at most.
bool EventuallyTrue(const std::function<bool()>& condition) {
  QElapsedTimer waited;
  waited.start();
  while (!condition() && waited.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

// Opens the Setup dialog from the window's Config command, hands it to check once it is visible,
// and cancels it. False when no dialog came up.
bool WithSetupDialog(QtMainWindow& window, const std::function<void(QDialog&)>& check) {
  bool seen = false;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) {
        seen = true;
        check(*dialog);
        dialog->reject();
      }
  });
  window.Behaviour().OnConfigPressed();
  return seen;
}

class UnderOpenbox : public testing::Test {
 protected:
  void SetUp() override {
    if (!windowManagerUp) GTEST_SKIP() << "no Xvfb with openbox";
  }
  WorkingDirectory dir;
  NoBoxes boxes;
  QtMainWindow window{"Send", boxes, PlatformDeviceLayer(), NoPorts};
};

// openbox tells the frame before the window is mapped: the window is placed for it at once and
// never moves once framed.
TEST_F(UnderOpenbox, TheMainWindowIsCentredWithItsFrameWithoutAJump) {
  window.show();
  const std::vector<QPoint> positions = SettledPositions(window);
  ASSERT_FALSE(positions.empty()) << "openbox framed the window";
  EXPECT_GT(FrameMargins(window).top(), 0) << "a title bar";
  ExpectFrameCentred(window, window.screen()->geometry());
  EXPECT_EQ(positions.size(), 1u) << "the window moved after it was framed:" << Listed(positions);
}

TEST_F(UnderOpenbox, TheSetupDialogIsCentredWithItsFrameWithoutAJump) {
  window.show();
  ASSERT_FALSE(SettledPositions(window).empty());
  std::vector<QPoint> positions;
  ASSERT_TRUE(WithSetupDialog(window, [&](QDialog& dialog) {
    positions = SettledPositions(dialog);
    ExpectFrameCentred(dialog, dialog.screen()->geometry());
    EXPECT_EQ(FrameMargins(dialog).top(), FrameMargins(window).top());
  }));
  ASSERT_FALSE(positions.empty()) << "openbox framed the dialog";
  EXPECT_EQ(positions.size(), 1u) << "the dialog moved after it was framed:" << Listed(positions);
}

// With a panel the screen's available area is smaller than the screen; the main window and the
// Setup dialog are both centred on the whole screen, so their centres meet.
TEST_F(UnderOpenbox, TheWindowAndTheDialogAreCentredOnTheWholeScreenBesideAPanel) {
  const TopPanel panel(60);
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_TRUE(EventuallyTrue([&] { return screen->availableGeometry().top() == 60; }))
      << "openbox left the panel's strip out of the available area: " << screen->availableGeometry().top();
  window.show();
  ASSERT_FALSE(SettledPositions(window).empty());
  ExpectFrameCentred(window, screen->geometry());
  QPoint dialogCentre;
  ASSERT_TRUE(WithSetupDialog(window, [&](QDialog& dialog) {
    ASSERT_FALSE(SettledPositions(dialog).empty());
    ExpectFrameCentred(dialog, screen->geometry());
    dialogCentre = dialog.frameGeometry().center();
  }));
  EXPECT_LE((dialogCentre - window.frameGeometry().center()).manhattanLength(), 3)
      << "dialog centre (" << dialogCentre.x() << "," << dialogCentre.y() << ")";
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  Desktop desktop;
  windowManagerUp = desktop.Up();
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  if (!windowManagerUp) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  VeskaApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
