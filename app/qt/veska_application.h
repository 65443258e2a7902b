// The application object: the title every message box carries, the fonts and the icon, and the
// last line of defence for errors that escape outside the window's own handlers.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>
#include <string>

#include "app/qt/message_boxes.h"

class QtMainWindow;

class VeskaApplication : public QApplication {
  Q_OBJECT

 public:
  // boxes: where errors are shown; the real boxes unless a test hands in its own.
  VeskaApplication(int& argc, char** argv, MessageBoxes* boxes = nullptr);

  // The application title, from the program file's name (UTF-8).
  const std::string& Title() const { return title_; }
  MessageBoxes& Boxes() { return *boxes_; }
  // The window whose error box shows errors that escape outside its commands.
  void SetMainWindow(QtMainWindow* window);

  // Shows an error's message in the error box, modal to the main window.
  void ShowErrorBox(const std::exception& error);

  // An error thrown by an event handler that is not one of the window's own is shown here and
  // the event loop goes on; it never unwinds through the toolkit.
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  QtMessageBoxes realBoxes_;
  MessageBoxes* boxes_;
  std::string title_;
  QPointer<QtMainWindow> mainWindow_;
};

// Called before the application object exists: the layout is fixed in pixels, designed at 96 dots
// per inch, so the toolkit must not scale it on denser screens.
void KeepLayoutUnscaled();

// The program's icon in all its sizes.
QIcon ProgramIcon();
