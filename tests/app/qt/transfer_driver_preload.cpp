// Loaded into the real program with LD_PRELOAD by the end-to-end tests, which have no other way
// in: the program reads no command line and no environment of its own. It plays the user: at
// the first showing of the main window it presses Config, picks the port named by
// VESKA_DRIVE_PORT in the Setup dialog, presses OK and then "Transfer VESKA installer". It
// dismisses "Done." and then presses Close; an error box it leaves up. Without VESKA_DRIVE_PORT
// it does nothing.
//
// What it sees goes to standard output, one line each, for the test to wait on:
//   transfer            the Transfer button is about to be pressed
//   box <text>          a message box has come up
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

QPushButton* Button(QWidget* window, const QString& text) {
  for (QPushButton* button : window->findChildren<QPushButton*>())
    if (button->text() == text) return button;
  return nullptr;
}

void Say(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

class Driver : public QObject {
 public:
  Driver(QString port, QObject* parent) : QObject(parent), port_(std::move(port)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow()) return false;
    // Acted on at the next turn of the loop, once the showing has been handled.
    const QPointer<QWidget> target(widget);
    if (auto* box = qobject_cast<QMessageBox*>(widget)) {
      Say(QStringLiteral("box ") + box->text());
      if (box->text() == QStringLiteral("Done."))
        QTimer::singleShot(0, this, [this, target] { DismissDone(target); });
    } else if (qobject_cast<QDialog*>(widget)) {
      QTimer::singleShot(0, this, [this, target] { PickPort(target); });
    } else if (!mainWindow_ && Button(widget, QStringLiteral("Config"))) {
      mainWindow_ = widget;
      QTimer::singleShot(0, this, [this] { ConfigureAndTransfer(); });
    }
    return false;
  }

 private:
  void ConfigureAndTransfer() {
    if (!mainWindow_) return;
    if (QPushButton* config = Button(mainWindow_, QStringLiteral("Config"))) config->click();
    if (!mainWindow_) return;
    Say(QStringLiteral("transfer"));
    if (QPushButton* transfer = Button(mainWindow_, QStringLiteral("Transfer VESKA installer")))
      transfer->click();
  }

  void PickPort(const QPointer<QWidget>& dialog) {
    if (!dialog) return;
    for (QComboBox* list : dialog->findChildren<QComboBox*>())
      if (const int index = list->findText(port_); index >= 0) list->setCurrentIndex(index);
    if (QPushButton* ok = Button(dialog, QStringLiteral("OK"))) ok->click();
  }

  void DismissDone(const QPointer<QWidget>& box) {
    if (box) static_cast<QMessageBox*>(box.data())->accept();
    QTimer::singleShot(0, this, [this] {
      if (!mainWindow_) return;
      if (QPushButton* close = Button(mainWindow_, QStringLiteral("Close"))) close->click();
    });
  }

  QString port_;
  QPointer<QWidget> mainWindow_;
};

// Runs while the program's application object is being made.
void StartDriving() {
  const QString port = qEnvironmentVariable("VESKA_DRIVE_PORT");
  if (port.isEmpty()) return;
  qApp->installEventFilter(new Driver(port, qApp));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartDriving)
