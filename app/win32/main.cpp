// The program entry: one main window, the event loop, exit status 0. The command line is not read.
#include <string>

#include "app/win32/veska_application.h"
#include "app/win32/win32_main_window.h"
#include "transfer/errors/error_text.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
  std::string title;
  try {
    VeskaApplication app;
    title = app.Title();
    Win32MainWindow window(app.Title(), app.Boxes());
    app.Run(window, showCommand);
  } catch (const std::exception& error) {
    // Only the start-up gets here: there is no window to own the box.
    MessageBoxW(nullptr, WideFromUtf8(ErrorText(error)).c_str(), WideFromUtf8(title).c_str(),
                MB_OK | MB_ICONHAND);
  }
  return 0;
}
