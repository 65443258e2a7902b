// Centring with the frame under a real window manager: a virtual X server of the test's own with
// openbox on it, the xcb platform, the real main window and Setup dialog. openbox frames a window
// after it is mapped without moving its client area, so the frame is only known afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <cstring>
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
  QRect area;
  bool seen = false;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) {
        seen = true;
        positions = SettledPositions(*dialog);
        area = dialog->screen()->availableGeometry();
        ExpectFrameCentred(*dialog, area);
        EXPECT_EQ(FrameMargins(*dialog).top(), FrameMargins(window).top());
        dialog->reject();
      }
  });
  window.Behaviour().OnConfigPressed();
  ASSERT_TRUE(seen);
  ASSERT_FALSE(positions.empty()) << "openbox framed the dialog";
  EXPECT_EQ(positions.size(), 1u) << "the dialog moved after it was framed:" << Listed(positions);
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
