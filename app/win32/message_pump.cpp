#include "app/win32/message_pump.h"

#include <cwchar>

namespace {

// The top-level window a message belongs to, when it is one whose keys the dialog manager
// handles: a dialog (the settings dialog, a message box) or the main window.
HWND KeyboardRoot(HWND target) {
  if (!target) return nullptr;
  HWND root = GetAncestor(target, GA_ROOT);
  if (!root) return nullptr;
  wchar_t name[64] = {};
  GetClassNameW(root, name, 64);
  if (std::wcscmp(name, L"#32770") == 0) return root;
  if (GetWindowLongPtrW(root, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) return root;
  return nullptr;
}

}  // namespace

void DispatchThroughDialogManager(MSG& message) {
  if (HWND root = KeyboardRoot(message.hwnd); root && IsDialogMessageW(root, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

void ProcessPendingMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    DispatchThroughDialogManager(message);
  }
}
