/*
 * Passes both kinds of box to MessageBoxW, which blocks until the user dismisses the box but keeps
 * handling the thread's messages meanwhile.
 */
#include "app/win32/message_boxes.h"

void SystemMessageBoxes::ShowError(HWND owner, const std::wstring& caption,
                                   const std::wstring& text) {
  MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONHAND);
}

void SystemMessageBoxes::ShowMessage(HWND owner, const std::wstring& caption,
                                     const std::wstring& text) {
  MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK);
}
