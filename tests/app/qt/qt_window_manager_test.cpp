// Centring with the frame under a real window manager: a virtual X server of the test's own with
// the window manager named on the command line (openbox unless --window-manager=fluxbox or
// icewm), the xcb platform, the real main window and Setup dialog. openbox frames a window after
// it is mapped without moving its client area, so the frame is only known afterwards; fluxbox
// does not answer a request for the frame before mapping, and moves the window as the size hints
// of the mapping said.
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
#include <filesystem>
#include <functional>
#include <memory>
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
std::string windowManager = "openbox";

pid_t Spawn(std::vector<const char*> argv) {
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv.data()), environ) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Xvfb and the window manager for the whole test program; DISPLAY names the server once both are
// up. The window manager gets a home of its own: fluxbox and icewm write their settings there.
class Desktop {
 public:
  explicit Desktop(const std::string& manager) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    xvfb_ = Spawn(
        {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    ::close(fds[1]);
    pollfd ready{fds[0], POLLIN, 0};
    char number[16] = {};
    const bool started =
        xvfb_ > 0 && poll(&ready, 1, 10000) == 1 && ::read(fds[0], number, sizeof number - 1) > 0;
    ::close(fds[0]);
    if (!started) return;
    setenv("DISPLAY", (":" + std::string(number, std::strcspn(number, "\n"))).c_str(), 1);
    char home[] = "/tmp/veska-wm-home.XXXXXX";
    if (!mkdtemp(home)) return;
    home_ = home;
    const std::string homeSetting = "HOME=" + home_;
    if (manager == "openbox")
      manager_ = Spawn({"openbox", "--sm-disable"});
    else
      manager_ = Spawn({"env", homeSetting.c_str(), manager.c_str()});
    if (manager_ <= 0) return;
    // The window manager announces itself on the root window once it manages the screen; on a
    // busy machine a first start (fluxbox writes its settings) takes seconds.
    QElapsedTimer waited;
    waited.start();
    while (!up_ && waited.elapsed() < 30000) {
      up_ = std::system("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") ==
            0;
      if (!up_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~Desktop() {
    for (pid_t pid : {manager_, xvfb_}) End(pid);
    if (!home_.empty()) std::filesystem::remove_all(home_);
  }
  bool Up() const { return up_; }

 private:
  // fluxbox may deadlock in its handler of SIGTERM: after a grace period it is killed.
  static void End(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }

  pid_t xvfb_ = -1;
  pid_t manager_ = -1;
  std::string home_;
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
  for (const QPoint& p : positions)
    text += " (" + std::to_string(p.x()) + "," + std::to_string(p.y()) + ")";
  return text;
}

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// Where the X server has the window, measured apart from the toolkit (whose idea of the frame is
// what is under test): the client area's top-left on the root window, and the frame the window
// manager put around it (the client's ancestor just below the root, with its border).
struct OnServer {
  bool framed = false;  // reparented into a frame and managed (WM_STATE set: the frame is in place)
  QPoint client;
  QRect frame;
};

OnServer Measured(const QWidget& window) {
  xcb_connection_t* x = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  const auto client = static_cast<xcb_window_t>(window.winId());
  xcb_window_t top = client;
  xcb_window_t root = XCB_WINDOW_NONE;
  for (;;) {
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(x, xcb_query_tree(x, top), nullptr));
    if (!tree) return {};
    root = tree->root;
    if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) break;
    top = tree->parent;
  }
  const Reply<xcb_get_geometry_reply_t> box(
      xcb_get_geometry_reply(x, xcb_get_geometry(x, top), nullptr));
  const Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
      x, xcb_translate_coordinates(x, client, root, 0, 0), nullptr));
  if (!box || !at) return {};
  const Reply<xcb_intern_atom_reply_t> state(
      xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, 8, "WM_STATE"), nullptr));
  const Reply<xcb_get_property_reply_t> managed(xcb_get_property_reply(
      x,
      xcb_get_property(x, 0, client, state ? state->atom : xcb_atom_t{XCB_ATOM_NONE}, XCB_ATOM_ANY,
                       0, 1),
      nullptr));
  OnServer seen;
  seen.framed = top != client && managed && managed->value_len > 0;
  seen.client = QPoint(at->dst_x, at->dst_y);
  seen.frame = QRect(box->x, box->y, box->width + 2 * box->border_width,
                     box->height + 2 * box->border_width);
  return seen;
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
    const OnServer now = Measured(window);
    if (!now.framed) continue;
    if (seen.empty() || seen.back() != now.client) seen.push_back(now.client);
    if (now.frame != last) {
      last = now.frame;
      still.start();
    } else if (still.elapsed() > 400) {
      break;
    }
  }
  return seen;
}

// The frame's top-left corner is where centring puts it, to the pixel the halving rounds away.
void ExpectFrameCentred(const QWidget& window, const QRect& area) {
  const QRect frame = Measured(window).frame;
  const int left = area.left() + (area.width() - frame.width()) / 2;
  const int top = area.top() + (area.height() - frame.height()) / 2;
  EXPECT_LE(std::abs(frame.left() - left), 1)
      << frame.left() << " for " << left << " under " << windowManager;
  EXPECT_LE(std::abs(frame.top() - top), 1)
      << frame.top() << " for " << top << " under " << windowManager;
}

// A panel along the top of the screen, as a desktop's task bar: a dock window that reserves a
// strip, which the window manager then leaves out of the screen's available area.
class TopPanel {
 public:
  explicit TopPanel(int height) : connection_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection_)) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0,
                      screen->width_in_pixels, static_cast<std::uint16_t>(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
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
        connection_,
        xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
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

// Whether the window manager tells a window's frame before the window is mapped, so that a window
// can be placed for it at once and never moves once framed. One that does not (fluxbox lists the
// request as supported, yet answers it only for mapped windows, and shifts a window by its border
// while framing it) sees the main window placed for no frame and centred again when the frame
// comes: there only where the windows end up is checked.
bool TellsFrameBeforeMapping() { return windowManager == "openbox"; }

class UnderWindowManager : public testing::Test {
 protected:
  void SetUp() override {
    // The test step installs Xvfb and the window managers: without them nothing here is tested.
    if (!windowManagerUp) GTEST_FAIL() << "no Xvfb with " << windowManager;
  }
  WorkingDirectory dir;
  NoBoxes boxes;
  QtMainWindow window{"Send", boxes, PlatformDeviceLayer(), NoPorts};
};

// Centred with the frame the window manager put around it, which the window knows.
TEST_F(UnderWindowManager, TheMainWindowIsCentredWithItsFrameWithoutAJump) {
  window.show();
  const std::vector<QPoint> positions = SettledPositions(window);
  ASSERT_FALSE(positions.empty()) << windowManager << " framed the window";
  const OnServer seen = Measured(window);
  EXPECT_GT(seen.client.y() - seen.frame.top(), 0) << "a title bar";
  EXPECT_EQ(FrameMargins(window),
            QMargins(seen.client.x() - seen.frame.left(), seen.client.y() - seen.frame.top(),
                     seen.frame.right() - seen.client.x() - window.width() + 1,
                     seen.frame.bottom() - seen.client.y() - window.height() + 1))
      << "the window knows the frame it has";
  ExpectFrameCentred(window, window.screen()->geometry());
  if (TellsFrameBeforeMapping()) {
    EXPECT_EQ(positions.size(), 1u) << "the window moved after it was framed:" << Listed(positions);
  }
}

TEST_F(UnderWindowManager, TheSetupDialogIsCentredWithItsFrameWithoutAJump) {
  window.show();
  ASSERT_FALSE(SettledPositions(window).empty());
  std::vector<QPoint> positions;
  ASSERT_TRUE(WithSetupDialog(window, [&](QDialog& dialog) {
    positions = SettledPositions(dialog);
    ExpectFrameCentred(dialog, dialog.screen()->geometry());
    EXPECT_EQ(FrameMargins(dialog).top(), FrameMargins(window).top());
  }));
  ASSERT_FALSE(positions.empty()) << windowManager << " framed the dialog";
  if (TellsFrameBeforeMapping()) {
    EXPECT_EQ(positions.size(), 1u) << "the dialog moved after it was framed:" << Listed(positions);
  }
}

// With a panel the screen's available area is smaller than the screen; the main window and the
// Setup dialog are both centred on the whole screen, so their centres meet.
TEST_F(UnderWindowManager, TheWindowAndTheDialogAreCentredOnTheWholeScreenBesideAPanel) {
  const TopPanel panel(60);
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_TRUE(EventuallyTrue([&] { return screen->availableGeometry().top() == 60; }))
      << windowManager
      << " left the panel's strip out of the available area: " << screen->availableGeometry().top();
  window.show();
  ASSERT_FALSE(SettledPositions(window).empty());
  ExpectFrameCentred(window, screen->geometry());
  QPoint dialogCentre;
  ASSERT_TRUE(WithSetupDialog(window, [&](QDialog& dialog) {
    ASSERT_FALSE(SettledPositions(dialog).empty());
    ExpectFrameCentred(dialog, screen->geometry());
    dialogCentre = Measured(dialog).frame.center();
  }));
  EXPECT_LE((dialogCentre - Measured(window).frame.center()).manhattanLength(), 3)
      << "dialog centre (" << dialogCentre.x() << "," << dialogCentre.y() << ")";
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--window-manager=", 17) == 0) windowManager = argv[i] + 17;
  Desktop desktop(windowManager);
  windowManagerUp = desktop.Up();
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  if (!windowManagerUp) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  VeskaApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
