// The application object: the title every message box carries, the fonts and the icon, and the
// last line of defence for errors that escape outside the window's own handlers.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>
#include <string>

#include "app/qt/end_signals.h"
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

  // SIGINT, SIGTERM or SIGHUP (with BlockEndSignals called first): open boxes and the settings
  // dialog go as if dismissed, and the main window is asked to end; a transfer stops at its next
  // line boundary. The first signal taken sets the exit status.
  void OnEndSignal(int signal);
  // 0 after a Close; 128 plus the signal's number when a signal ended the program.
  int ExitStatus() const { return endSignal_ == 0 ? 0 : 128 + endSignal_; }
  // For an exit that does not unwind (the toolkit ends the process when the display is lost):
  // the main window's port is closed, telling nobody, so its exclusive mode and lock go with it.
  void ReleasePortOnExit();

 private:
  QtMessageBoxes realBoxes_;
  MessageBoxes* boxes_;
  std::string title_;
  QPointer<QtMainWindow> mainWindow_;
  int endSignal_ = 0;
  EndSignals endSignals_{[this](int signal) { OnEndSignal(signal); }};
};

// Called before the application object exists: the layout is fixed in pixels, designed at 96 dots
// per inch, so the toolkit must not scale it on denser screens.
void KeepLayoutUnscaled();

// Whether the toolkit has a display to go to: a platform chosen, or an X or Wayland display
// named in the environment. Without one the toolkit would abort with a core dump.
bool DisplayNamed();

// The program's icon in all its sizes.
QIcon ProgramIcon();
