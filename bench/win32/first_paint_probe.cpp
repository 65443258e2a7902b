// veskasend's start-up as wWinMain runs it; the main window's procedure is wrapped to report the
// end of its first paint, after which the window closes as from its close box.
#include "app/win32/veska_application.h"
#include "app/win32/win32_main_window.h"
#include "first_paint_signal.h"

namespace {

// The window's own procedure, kept in the window's property so the wrapper can call it.
constexpr wchar_t kOriginal[] = L"VeskaProbeOriginalProc";

LRESULT CALLBACK ReportFirstPaint(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto original = reinterpret_cast<WNDPROC>(GetPropW(window, kOriginal));
  const LRESULT result = CallWindowProcW(original, window, message, wParam, lParam);
  if (message == WM_PAINT) {
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    RemovePropW(window, kOriginal);
    SignalFirstPaint();
    PostMessageW(window, WM_CLOSE, 0, 0);
  }
  return result;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
  VeskaApplication app;
  Win32MainWindow window(app.Title(), app.Boxes());
  SetPropW(window.Handle(), kOriginal,
           reinterpret_cast<HANDLE>(SetWindowLongPtrW(
               window.Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ReportFirstPaint))));
  app.Run(window, showCommand);
  return 0;
}
