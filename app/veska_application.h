// The application object: the title every message box carries, the fonts and the icon, and the
// last line of defence for errors that escape outside the window's own handlers.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QString>

#include "app/message_boxes.h"

class VeskaApplication : public QApplication {
  Q_OBJECT

 public:
  // boxes: where errors are shown; the real boxes unless a test hands in its own.
  VeskaApplication(int& argc, char** argv, MessageBoxes* boxes = nullptr);

  const QString& Title() const { return title_; }
  MessageBoxes& Boxes() { return *boxes_; }
  // The window the error box is modal to.
  void SetMainWindow(QWidget* window) { mainWindow_ = window; }

  // Shows an error's message in the error box, modal to the main window.
  void ShowErrorBox(const char* message);

  // An error thrown by an event handler that is not one of the window's own is shown here and
  // the event loop goes on; it never unwinds through the toolkit.
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  QtMessageBoxes realBoxes_;
  MessageBoxes* boxes_;
  QString title_;
  QPointer<QWidget> mainWindow_;
};

// Called before the application object exists: the layout is fixed in pixels, designed at 96 dots
// per inch, so the toolkit must not scale it on denser screens.
void KeepLayoutUnscaled();

// The program's icon in all its sizes.
QIcon ProgramIcon();
