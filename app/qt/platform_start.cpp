#include "app/qt/platform_start.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The toolkit's handler is a plain function: it finds the watch here. One watch at a time.
PlatformStartWatch* watching = nullptr;

}  // namespace

PlatformStartWatch::PlatformStartWatch() {
  watching = this;
  former_ = qInstallMessageHandler(&PlatformStartWatch::Hold);
}

PlatformStartWatch::~PlatformStartWatch() {
  qInstallMessageHandler(former_);
  watching = nullptr;
  for (const Held& held : held_) {
    if (former_) {
      former_(held.type, QMessageLogContext(), held.message);
    } else {
      std::fputs(qUtf8Printable(held.message), stderr);
      std::fputc('\n', stderr);
    }
  }
}

void PlatformStartWatch::Hold(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) {
    // Nothing has been opened yet: there is nothing to release on the way out.
    std::fputs(kNoDisplayLine, stderr);
    std::_Exit(1);
  }
  if (watching) watching->held_.push_back({type, message});
}
