// The application object: the application title from the program file, the message boxes and
// the event loop that runs until the main window has closed.
#pragma once

#include <exception>
#include <string>

#include "app/win32/message_boxes.h"

class Win32MainWindow;

class VeskaApplication {
 public:
  // boxes: where the message boxes go; the system's own unless a test records them.
  explicit VeskaApplication(MessageBoxes* boxes = nullptr);
  VeskaApplication(const VeskaApplication&) = delete;
  VeskaApplication& operator=(const VeskaApplication&) = delete;

  const std::string& Title() const { return title_; }
  MessageBoxes& Boxes() { return *boxes_; }

  // Shows the window and handles messages until it has closed. An error that escapes outside
  // the window's events is shown in the error box and the loop goes on.
  void Run(Win32MainWindow& window, int showCommand);

 private:
  SystemMessageBoxes systemBoxes_;
  MessageBoxes* boxes_;
  std::string title_;
};

// The program file's full path.
std::wstring ProgramFilePath();
