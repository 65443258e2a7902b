/*
 * Derives the title from the program's path at construction, then runs the thread's message loop,
 * where an error from GetMessage or a handler reaches the window's error box.
 */
#include "app/win32/veska_application.h"

#include <string_view>

#include "app/win32/message_pump.h"
#include "app/win32/win32_error.h"
#include "app/win32/win32_main_window.h"
#include "window/application_title.h"

std::wstring ProgramFilePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) ThrowLastError("GetModuleFileName");
    // A truncated path returns the whole buffer size, so only a shorter length is complete: 260
    // characters filled means a retry with 520.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

VeskaApplication::VeskaApplication(MessageBoxes* boxes) : boxes_(boxes ? boxes : &systemBoxes_) {
  const std::wstring path = ProgramFilePath();
  const std::u16string title = ApplicationTitle(
      std::u16string_view(reinterpret_cast<const char16_t*>(path.data()), path.size()));
  title_ =
      Utf8FromWide(std::wstring_view(reinterpret_cast<const wchar_t*>(title.data()), title.size()));
}

void VeskaApplication::Run(Win32MainWindow& window, int showCommand) {
  ShowWindow(window.Handle(), showCommand);
  UpdateWindow(window.Handle());
  MSG message;
  // Tested before each wait, since GetMessage could block for good once the window has gone;
  // WM_QUIT (0) also ends the loop.
  while (window.IsOpen()) {
    try {
      const BOOL got = GetMessageW(&message, nullptr, 0, 0);
      if (got == 0) break;
      if (got == -1) ThrowLastError("GetMessage");
      DispatchThroughDialogManager(message);
    } catch (const std::exception& error) {
      window.Behaviour().ShowError(error);
    }
  }
}
