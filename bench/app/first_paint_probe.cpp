// The program's start-up exactly as main() does it, plus a probe: at the window's first paint it
// prints "painted" on standard output, idles briefly, prints its peak resident memory and ends.
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/qt/qt_main_window.h"
#include "app/qt/veska_application.h"

namespace {

long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

class FirstPaint : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !painted_) {
      painted_ = true;
      // Reported once the paint has been handled, that is on the next turn of the loop.
      QTimer::singleShot(0, [] {
        std::printf("painted\n");
        std::fflush(stdout);
        QTimer::singleShot(500, [] {
          std::printf("peak_kb %ld\n", PeakResidentKb());
          std::fflush(stdout);
          QCoreApplication::quit();
        });
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  KeepLayoutUnscaled();
  VeskaApplication app(argc, argv);
  QtMainWindow window(app.Title(), app.Boxes());
  app.SetMainWindow(&window);
  FirstPaint probe;
  window.installEventFilter(&probe);
  window.show();
  app.exec();
  return 0;
}
