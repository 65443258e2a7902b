// The program's modal message boxes, behind an interface so tests can record them.
#pragma once

#include <string>

#include "serial/win32/win32_api.h"

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // The error box: stop icon, one OK button, modal to the owner. Returns when dismissed.
  virtual void ShowError(HWND owner, const std::wstring& caption, const std::wstring& text) = 0;
  // A plain message: no icon, one OK button, modal to the owner. Returns when dismissed.
  virtual void ShowMessage(HWND owner, const std::wstring& caption, const std::wstring& text) = 0;
};

// The system's message boxes.
class SystemMessageBoxes : public MessageBoxes {
 public:
  void ShowError(HWND owner, const std::wstring& caption, const std::wstring& text) override;
  void ShowMessage(HWND owner, const std::wstring& caption, const std::wstring& text) override;
};
