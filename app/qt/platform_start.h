// Starting the toolkit's platform. When it cannot start (a display named but not there, an
// unknown platform) the toolkit prints several lines of its own and aborts with a core dump; the
// program instead says so in the one line it gives without any display, and exits with status 1.
#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

// What the program prints when it has no display to go to, with or without one named.
inline constexpr char kNoDisplayLine[] = "no display reachable: set DISPLAY or QT_QPA_PLATFORM\n";

// For its lifetime (the building of the application object) the toolkit's messages are held back.
// A fatal one, which only a platform that cannot start gives at that point, ends the program with
// the line above and status 1, before the toolkit can abort. At the end of its lifetime the held
// messages are passed on, and the former handler is back.
class PlatformStartWatch {
 public:
  PlatformStartWatch();
  ~PlatformStartWatch();
  PlatformStartWatch(const PlatformStartWatch&) = delete;
  PlatformStartWatch& operator=(const PlatformStartWatch&) = delete;

 private:
  static void Hold(QtMsgType type, const QMessageLogContext& context, const QString& message);

  struct Held {
    QtMsgType type;
    QString message;
  };
  QtMessageHandler former_;
  std::vector<Held> held_;
};
