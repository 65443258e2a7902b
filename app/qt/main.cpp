// The program entry: one main window, the event loop. The command line is not read. Exit status
// 0 after a Close, 128 plus the signal's number after SIGINT, SIGTERM or SIGHUP, 1 without a
// display (none named, or none the toolkit can reach) or after the "Open with" helper's failure.
#include <cstdio>
#include <optional>
#include <string_view>

#include "app/qt/end_signals.h"
#include "app/qt/platform_start.h"
#include "app/qt/qt_main_window.h"
#include "app/qt/veska_application.h"
#include "transfer/errors/error_text.h"

int main(int argc, char** argv) {
  BlockEndSignals();
  if (!DisplayNamed()) {
    std::fputs(kNoDisplayLine, stderr);
    return 1;
  }
  KeepLayoutUnscaled();
  // The toolkit is shown the program's name alone: its own options (-platform, -style,
  // -stylesheet, -reverse, ...) would otherwise change the window, read files or stop the program.
  int programNameOnly = argc > 0 ? 1 : 0;
  std::optional<PlatformStartWatch> platformStart(std::in_place);
  VeskaApplication app(programNameOnly, argv);
  platformStart.reset();
  // The "Open with" helper could not enter the folder of the file it was given. Started from the
  // desktop nobody reads its standard error: the box says it, and no window opens in the wrong
  // folder.
  if (const QString failure = qEnvironmentVariable("VESKASEND_OPEN_FAILURE"); !failure.isEmpty()) {
    app.Boxes().ShowError(
        nullptr, QString::fromStdString(app.Title()),
        QString::fromStdString(ErrorBoxText(std::string_view(failure.toStdString()))));
    return 1;
  }
  {
    // A top-level window has its own taskbar button; nothing more is needed to ask for one.
    QtMainWindow window(app.Title(), app.Boxes());
    app.SetMainWindow(&window);
    window.show();
    app.exec();
    // Gone with this scope: an exit handler must not reach it.
    app.SetMainWindow(nullptr);
  }
  return app.ExitStatus();
}
