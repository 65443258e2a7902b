// Loaded into the real program with LD_PRELOAD by the desktop tests (dark theme, screen reader),
// which reach the window from outside. What it does is chosen by the environment:
//   VESKA_PROBE_DIR    grabs the main window from the X server once it is painted (idle.ppm) and,
//                      with VESKA_PROBE_PORT, once during the transfer (busy.ppm)
//   VESKA_PROBE_PORT   presses Config, picks this port, presses OK, then "Transfer VESKA
//                      installer"; dismisses "Done."
//   VESKA_PROBE_SETUP  presses Config and leaves the Setup dialog open
// Each fact on standard output, one a line:
//   system-palette window=#rrggbb text=#rrggbb   the palette the desktop gave, before the program's
//   own theme-plugin <file>                            a platform theme library mapped into the
//   process style <name>                                   the widget style in use geometry <what>
//   x y w h                        status, lamp0 (port open), lamp1 (transmitting) grabbed <file>
//   transfer   done   setup
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

void Say(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

QPushButton* Button(QWidget* window, const QString& text) {
  for (QPushButton* button : window->findChildren<QPushButton*>())
    if (button->text() == text) return button;
  return nullptr;
}

void SayGeometry(const QString& what, const QWidget* widget) {
  const QRect r = widget->geometry();
  Say(QStringLiteral("geometry %1 %2 %3 %4 %5")
          .arg(what)
          .arg(r.x())
          .arg(r.y())
          .arg(r.width())
          .arg(r.height()));
}

class Probe : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && widget->isWindow()) {
      const QPointer<QWidget> target(widget);
      if (auto* box = qobject_cast<QMessageBox*>(widget)) {
        if (box->text() == QStringLiteral("Done."))
          QTimer::singleShot(0, this, [target] {
            if (target) static_cast<QMessageBox*>(target.data())->accept();
            Say(QStringLiteral("done"));
          });
      } else if (qobject_cast<QDialog*>(widget)) {
        QTimer::singleShot(0, this, [this, target] { OnDialog(target); });
      }
    }
    if (event->type() == QEvent::Paint && widget->isWindow() && !main_ &&
        Button(widget, QStringLiteral("Config"))) {
      main_ = widget;
      Say(QStringLiteral("style ") + QApplication::style()->name());
      for (QLabel* label : widget->findChildren<QLabel*>())
        SayGeometry(QStringLiteral("status"), label);
      int lamp = 0;
      for (QWidget* child : widget->findChildren<QWidget*>())
        if (QLatin1String(child->metaObject()->className()) == QLatin1String("LampWidget"))
          SayGeometry(QStringLiteral("lamp%1").arg(lamp++), child);
      // Grabbed once the paint is on the server; the transfer waits for the grab.
      QTimer::singleShot(300, this, [this] {
        Grab(QStringLiteral("idle.ppm"));
        Drive();
      });
    }
    return false;
  }

 private:
  void Grab(const QString& name) {
    const QString dir = qEnvironmentVariable("VESKA_PROBE_DIR");
    if (dir.isEmpty() || !main_) return;
    QScreen* screen = main_->screen();
    const QImage image =
        screen->grabWindow(main_->winId()).toImage().convertToFormat(QImage::Format_RGB888);
    const QString file = dir + QLatin1Char('/') + name;
    if (image.save(file, "PPM")) Say(QStringLiteral("grabbed ") + file);
  }

  void Drive() {
    if (!main_) return;
    const bool setup = !qEnvironmentVariableIsEmpty("VESKA_PROBE_SETUP");
    if (port_.isEmpty() && !setup) return;
    if (QPushButton* config = Button(main_, QStringLiteral("Config"))) config->click();
    if (!main_ || setup) return;
    Say(QStringLiteral("transfer"));
    // Fires while the transfer runs: each lamp change lets pending events through.
    QTimer::singleShot(600, this, [this] { Grab(QStringLiteral("busy.ppm")); });
    if (QPushButton* transfer = Button(main_, QStringLiteral("Transfer VESKA installer")))
      transfer->click();
  }

  void OnDialog(const QPointer<QWidget>& dialog) {
    if (!dialog) return;
    if (!qEnvironmentVariableIsEmpty("VESKA_PROBE_SETUP")) {
      Say(QStringLiteral("setup"));
      return;
    }
    for (QComboBox* list : dialog->findChildren<QComboBox*>())
      if (const int index = list->findText(port_); index >= 0) list->setCurrentIndex(index);
    if (QPushButton* ok = Button(dialog, QStringLiteral("OK"))) ok->click();
  }

  QString port_ = qEnvironmentVariable("VESKA_PROBE_PORT");
  QPointer<QWidget> main_;
};

QString Hex(const QColor& colour) { return colour.name(QColor::HexRgb); }

// Runs while the program's application object is being made, before the program sets its own
// palette: what the desktop offered is still there to see.
void StartProbing() {
  const QPalette system = QGuiApplication::palette();
  Say(QStringLiteral("system-palette window=%1 text=%2")
          .arg(Hex(system.color(QPalette::Window)), Hex(system.color(QPalette::WindowText))));
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (maps.open(QIODevice::ReadOnly | QIODevice::Text)) {
    QStringList seen;
    for (const QByteArray& line : maps.readAll().split('\n')) {
      const int slash = line.indexOf('/');
      if (slash < 0 || !line.contains("platformthemes")) continue;
      const QString path = QString::fromUtf8(line.mid(slash));
      if (!seen.contains(path)) seen << path;
    }
    for (const QString& path : seen) Say(QStringLiteral("theme-plugin ") + path);
  }
  qApp->installEventFilter(new Probe(qApp));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartProbing)
