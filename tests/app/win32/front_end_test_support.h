// Helpers for driving the real Win32 window and dialog with messages: recorded message boxes,
// posted keys, rectangles and pixels as the screen shows them, a working folder with or without
// the installer, and actions run from the message loop while a modal loop is up.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/win32/message_boxes.h"
#include "serial/win32/win32_api.h"
#include "window/colour.h"
#include "window/layout.h"

// Every box is recorded instead of shown.
class RecordingBoxes : public MessageBoxes {
 public:
  struct Box {
    bool error;
    HWND owner;
    std::string caption;
    std::string text;
  };
  void ShowError(HWND owner, const std::wstring& caption, const std::wstring& text) override;
  void ShowMessage(HWND owner, const std::wstring& caption, const std::wstring& text) override;
  std::vector<Box> boxes;
  std::function<void(const Box&)> onBox;  // runs while the box is "up"
};

// A key as the keyboard gives it: key down, then key up, posted to the window with the focus.
void PostKey(HWND target, UINT virtualKey);
// Alt and a letter ('A'-'Z') held together, as the keyboard gives them to the window with the
// focus: Alt down, the letter down and up as system keys, Alt up.
void PostAltKey(HWND target, char letter);
// The same keys typed on the keyboard (SendInput): the system gives them to the focused window
// of the foreground one, with the keyboard state a user's keys have.
void TypeAltKey(char letter);
// Handles this thread's messages as the program does, until none is left; then once more after
// a short pause, for messages that the first round caused to be posted.
void Pump();

// Where a child window sits in its parent's client area.
RECT RectInParent(HWND child);
LayoutRect ToLayoutRect(const RECT& r);
std::string WindowText(HWND window);
// The colour the screen shows at a point of a window's client area.
Rgb PixelAt(HWND window, int x, int y);
// How many pixels of the rectangle (client coordinates) show exactly this colour.
int CountPixels(HWND window, const RECT& area, Rgb colour);
Rgb SystemColour(int index);

// Makes a fresh folder holding the given files and makes it the current directory; the previous
// one comes back, and the folder goes, at the end.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::vector<std::string>& files);
  ~WorkingFolder();
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// Runs `step` from this thread's message loop every few milliseconds, the loops of modal
// dialogs and message boxes included, until it returns true or the object goes.
class RepeatedAction {
 public:
  explicit RepeatedAction(std::function<bool()> step, UINT intervalMs = 30);
  ~RepeatedAction();
  RepeatedAction(const RepeatedAction&) = delete;
  RepeatedAction& operator=(const RepeatedAction&) = delete;
  bool Done() const { return done_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  std::function<bool()> step_;
  bool done_ = false;
  HWND window_ = nullptr;
};

// The visible top-level window of this thread with this caption, if any.
HWND FindThreadWindow(const std::string& caption);
