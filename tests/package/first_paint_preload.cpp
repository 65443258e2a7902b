// Loaded into the installed program with LD_PRELOAD. The program reads no command line and no
// environment of its own, so the package test reaches its window from outside: at the first
// paint of a top-level window this prints what was painted and what the process loaded, then
// ends the event loop, and the program returns from main as after a Close.
//
// Output on standard output, one fact a line:
//   program <file the process runs>      platform <Qt platform plugin>
//   folder <current folder>
//   window <title>                       font <family the window's font resolved to>
//   button <text>=enabled|disabled       loaded <shared object mapped into the process>
//   label <text of a label in the window>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

void Print(const char* key, const QString& value) {
  std::printf("%s %s\n", key, value.toUtf8().constData());
}

// Every shared object the process has mapped, each once.
QStringList LoadedSharedObjects() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  QStringList paths;
  if (!maps.open(QIODevice::ReadOnly | QIODevice::Text)) return paths;
  QSet<QString> seen;
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const int slash = line.indexOf('/');
    if (slash < 0) continue;
    const QString path = QString::fromUtf8(line.mid(slash));
    if (path.contains(QStringLiteral(".so")) && !seen.contains(path)) {
      seen.insert(path);
      paths << path;
    }
  }
  return paths;
}

void Report(QWidget* window) {
  Print("program", QCoreApplication::applicationFilePath());
  Print("folder", QDir::currentPath());
  Print("platform", QGuiApplication::platformName());
  if (window) {
    Print("window", window->windowTitle());
    Print("font", QFontInfo(window->font()).family());
    for (const QPushButton* button : window->findChildren<QPushButton*>())
      Print("button", button->text() + (button->isEnabled() ? "=enabled" : "=disabled"));
    for (const QLabel* label : window->findChildren<QLabel*>())
      if (!label->text().isEmpty()) Print("label", label->text());
  }
  for (const QString& path : LoadedSharedObjects()) Print("loaded", path);
  std::fflush(stdout);
}

class FirstPaint : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow()) {
      seen_ = true;
      // Reported on the next turn of the loop, once the paint has been handled.
      QTimer::singleShot(0, this, [window = QPointer<QWidget>(static_cast<QWidget*>(watched))] {
        Report(window);
        // A box runs a loop of its own, which quitting does not end: it is dismissed.
        if (auto* dialog = qobject_cast<QDialog*>(window.data())) dialog->reject();
        QCoreApplication::quit();
      });
    }
    return false;
  }

 private:
  bool seen_ = false;
};

// Runs while the program's application object is being made: from then on every event of the
// user-interface thread passes the filter first.
void WatchForFirstPaint() {
  QCoreApplication* app = QCoreApplication::instance();
  app->installEventFilter(new FirstPaint(app));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(WatchForFirstPaint)
