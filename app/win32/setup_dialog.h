// The serial settings dialog, TComSetupFrm: built from the dialog template in the resources, its
// six drop-down lists show a SetupForm and report every pick to it; "OK" and "Cancel" end it.
#pragma once

#include <optional>

#include "app/win32/win32_handles.h"
#include "window/setup_form.h"

class TComSetupFrm {
 public:
  // Created hidden, owned by `owner`, the lists filled and pre-selected from the form.
  TComSetupFrm(SetupForm& form, HWND owner);
  ~TComSetupFrm();
  TComSetupFrm(const TComSetupFrm&) = delete;
  TComSetupFrm& operator=(const TComSetupFrm&) = delete;

  // Shows it modally: the owner takes no input until "OK", "Cancel" or the close box ends it;
  // then the owner is the active window again. True for "OK".
  bool ShowModal();
  // Centres and shows it without the modal loop; whoever shows it so handles its messages.
  void Show();
  // How it ended: true "OK", false "Cancel" or the close box; empty while it runs.
  std::optional<bool> Outcome() const { return outcome_; }

  HWND Handle() const { return dialog_.Get(); }
  HWND List(SetupList list) const;
  HWND Label(SetupList list) const;
  HWND Group() const;
  HWND OkButton() const;
  HWND CancelButton() const;
  int Dpi() const { return dpi_; }

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void Build(HWND dialog);
  void FillList(HWND dialog, SetupList list);
  void OnCommand(int id, int code, HWND from);

  SetupForm& form_;
  HWND owner_;
  int dpi_;
  FontHandle font_;
  std::optional<bool> outcome_;
  UniqueWindow dialog_;
};
