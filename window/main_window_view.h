// What the main window's behaviour asks of a front end: the few things only a toolkit can do.
// Every text is UTF-8. Everything is called on the user-interface thread, except PostToUiThread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "window/colour.h"
#include "window/com_led.h"
#include "window/setup_form.h"
#include "window/transfer_progress.h"

class MainWindowView : public ComLedView, public SetupDialogView {
 public:
  // The status line's text and colour.
  virtual void SetStatus(const std::string& text, Rgb colour) = 0;
  virtual void SetTransferEnabled(bool enabled) = 0;
  // The error box: modal to the main window, stop icon, one "OK" button. Returns when dismissed.
  virtual void ShowErrorBox(const std::string& caption, const std::string& text) = 0;
  // An error taken while the program is ending: written where a program's diagnostics go
  // (standard error), since no box would be dismissed any more. Nothing by default.
  virtual void WriteErrorLine(const std::string& /*caption*/, const std::string& /*text*/) {}
  // A plain message box: modal to the main window, no icon, one "OK" button. Returns when
  // dismissed.
  virtual void ShowMessageBox(const std::string& caption, const std::string& text) = 0;
  // Any thread: has work run on the user-interface thread the next time it processes its events,
  // unless the window has gone by then. Never waits for the user-interface thread.
  virtual void PostToUiThread(std::function<void()> work) = 0;
  // Closes the main window, which ends the program (a close request, as from the close box).
  virtual void CloseWindow() = 0;
  // The transfer's progress where the platform shows it beyond the status line (the taskbar
  // button); line and lines count as in ProgressText. Nothing by default.
  virtual void ShowTaskProgress(TaskProgress /*state*/, std::size_t /*line*/,
                                std::size_t /*lines*/) {}
};
