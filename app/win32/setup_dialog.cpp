#include "app/win32/setup_dialog.h"

#include <cstddef>
#include <string>

#include "app/win32/message_pump.h"
#include "app/win32/resource_ids.h"
#include "app/win32/screen_metrics.h"
#include "app/win32/win32_error.h"
#include "app/win32/window_font.h"
#include "window/access_key.h"
#include "window/setup_dialog_layout.h"

namespace layout = setup_dialog_layout;

namespace {

int ListId(SetupList list) { return IDC_FIRST_LIST + static_cast<int>(list); }
int LabelId(SetupList list) { return IDC_FIRST_LABEL + static_cast<int>(list); }

LayoutRect InGroup(const LayoutRect& rect) {
  return LayoutRect{layout::kGroupBox.left + rect.left, layout::kGroupBox.top + rect.top,
                    rect.width, rect.height};
}

// The size a label's text takes as the label draws it: with its prefix handling, so the access
// key's "&" takes no room and a doubled "&" takes one character's.
SIZE DrawnTextSize(HWND label, const FontHandle& font, const std::wstring& text) {
  const WindowDc dc(label);
  const SelectedObject selected(dc.Get(), font.Get());
  RECT bounds{};
  DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &bounds,
            DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS | DT_LEFT);
  return SIZE{bounds.right - bounds.left, bounds.bottom - bounds.top};
}

// A drop-down list's closed height is that of its selection field plus the frame; the window's
// own height is the opened list's. Sets the field so the closed list is `height` tall, or as
// near as the list allows: it keeps the field tall enough for its font.
void SetClosedHeight(HWND list, int height) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    RECT closed{};
    GetWindowRect(list, &closed);
    const int difference = height - (closed.bottom - closed.top);
    if (difference == 0) return;
    const LRESULT field = SendMessageW(list, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    if (field == CB_ERR || field + difference <= 0) return;
    SendMessageW(list, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field + difference);
  }
}

// Disables the owner for the modal loop and enables it again on every path out of it, before
// the dialog is hidden or destroyed.
class OwnerDisabled {
 public:
  explicit OwnerDisabled(HWND owner) : owner_(owner) {
    if (owner_) EnableWindow(owner_, FALSE);
  }
  ~OwnerDisabled() {
    if (owner_) EnableWindow(owner_, TRUE);
  }
  OwnerDisabled(const OwnerDisabled&) = delete;
  OwnerDisabled& operator=(const OwnerDisabled&) = delete;

 private:
  HWND owner_;
};

}  // namespace

TComSetupFrm::TComSetupFrm(SetupForm& form, HWND owner)
    : form_(form),
      owner_(owner),
      dpi_(ScreenDpi()),
      font_(CreatePixelFont(layout::kFontFace, layout::kFontPixelHeight, dpi_)) {
  HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SETUP), owner,
                                   &TComSetupFrm::DialogProc, reinterpret_cast<LPARAM>(this));
  if (!dialog) ThrowLastError("CreateDialogParam (Setup)");
  dialog_ = UniqueWindow(dialog);
}

TComSetupFrm::~TComSetupFrm() = default;

HWND TComSetupFrm::List(SetupList list) const { return GetDlgItem(dialog_.Get(), ListId(list)); }
HWND TComSetupFrm::Label(SetupList list) const { return GetDlgItem(dialog_.Get(), LabelId(list)); }
HWND TComSetupFrm::Group() const { return GetDlgItem(dialog_.Get(), IDC_SETTINGS_GROUP); }
HWND TComSetupFrm::OkButton() const { return GetDlgItem(dialog_.Get(), IDOK); }
HWND TComSetupFrm::CancelButton() const { return GetDlgItem(dialog_.Get(), IDC_CANCEL_BUTTON); }

void TComSetupFrm::Build(HWND dialog) {
  // The template gives the controls, their kinds and the tab order; the texts and the places
  // come from the layout, in pixels at the screen's density.
  SetWindowTextW(dialog, WideFromUtf8(layout::kTitle).c_str());
  SetControlFont(dialog, font_);
  SetClientSize(dialog, layout::kClientSize, dpi_);

  HWND group = GetDlgItem(dialog, IDC_SETTINGS_GROUP);
  SetWindowTextW(group, WideFromUtf8(layout::kGroupCaption).c_str());
  PlaceControl(group, layout::kGroupBox, dpi_);
  SetControlFont(group, font_);

  for (const layout::ListRow& row : layout::kRows) {
    // The label carries the list's access key: the dialog manager takes Alt and the letter to
    // the next control in the tab order, the list.
    HWND label = GetDlgItem(dialog, LabelId(row.list));
    const std::wstring caption = WideFromUtf8(WithAccessKey(row.caption, row.accessKey));
    SetWindowTextW(label, caption.c_str());
    SetControlFont(label, font_);
    // A label takes the size of its text in the font the system really has; the layout's sizes
    // are those of the designed font.
    const RECT place = ScaledRect(InGroup(row.label), dpi_);
    const SIZE text = DrawnTextSize(label, font_, caption);
    SetWindowPos(label, nullptr, place.left, place.top, text.cx, text.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);

    HWND list = GetDlgItem(dialog, ListId(row.list));
    SetControlFont(list, font_);
    const RECT box = ScaledRect(InGroup(row.box), dpi_);
    // Room for the opened list below the closed one.
    SetWindowPos(list, nullptr, box.left, box.top, box.right - box.left,
                 ScaleToDpi(row.box.height + 200, dpi_), SWP_NOZORDER | SWP_NOACTIVATE);
    SetClosedHeight(list, box.bottom - box.top);
    FillList(dialog, row.list);
  }

  struct ButtonPlace {
    int id;
    const char* text;
    const LayoutRect& rect;
  };
  for (const ButtonPlace& button :
       {ButtonPlace{IDOK, layout::kOkText, layout::kOkButton},
        ButtonPlace{IDC_CANCEL_BUTTON, layout::kCancelText, layout::kCancelButton}}) {
    HWND control = GetDlgItem(dialog, button.id);
    SetWindowTextW(control, WideFromUtf8(button.text).c_str());
    PlaceControl(control, button.rect, dpi_);
    SetControlFont(control, font_);
  }
}

void TComSetupFrm::FillList(HWND dialog, SetupList which) {
  HWND list = GetDlgItem(dialog, ListId(which));
  for (const std::string& entry : form_.Entries(which))
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromUtf8(entry).c_str()));
  const std::optional<std::size_t> selected = form_.Selected(which);
  SendMessageW(list, CB_SETCURSEL,
               selected ? static_cast<WPARAM>(*selected) : static_cast<WPARAM>(-1), 0);
}

void TComSetupFrm::Show() {
  // Here the frame is known, and it belongs to the centring.
  CentreOnScreen(dialog_.Get());
  ShowWindow(dialog_.Get(), SW_SHOW);
}

bool TComSetupFrm::ShowModal() {
  {
    const OwnerDisabled modal(owner_);
    Show();
    MSG message;
    while (!outcome_) {
      const BOOL got = GetMessageW(&message, nullptr, 0, 0);
      if (got == -1) ThrowLastError("GetMessage");
      if (got == 0) {
        // A quit request ends the dialog as "Cancel" and stays for the outer loop.
        PostQuitMessage(static_cast<int>(message.wParam));
        outcome_ = false;
        break;
      }
      DispatchThroughDialogManager(message);
    }
  }
  // Only now, with the owner enabled again, may the dialog go: hiding the active window hands
  // the activation to its owner only when that can take it; a disabled one is passed over, and
  // the activation goes to another program's window or to none. The owner's activation puts the
  // focus back on Config.
  ShowWindow(dialog_.Get(), SW_HIDE);
  dialog_.Reset();
  return *outcome_;
}

void TComSetupFrm::OnCommand(int id, int code, HWND from) {
  if (id == IDOK) {
    outcome_ = true;  // the OK button, or Enter anywhere but on Cancel
    return;
  }
  if (id == IDC_CANCEL_BUTTON) {
    outcome_ = false;
    return;
  }
  // IDCANCEL is Escape: no key is bound to "Cancel".
  if (code == CBN_SELCHANGE && id >= IDC_FIRST_LIST &&
      id < IDC_FIRST_LIST + static_cast<int>(kSetupListCount)) {
    const LRESULT entry = SendMessageW(from, CB_GETCURSEL, 0, 0);
    if (entry != CB_ERR)
      form_.Pick(static_cast<SetupList>(id - IDC_FIRST_LIST), static_cast<std::size_t>(entry));
  }
}

INT_PTR CALLBACK TComSetupFrm::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWLP_USER, lParam);
  auto* self = reinterpret_cast<TComSetupFrm*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (!self) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      self->Build(dialog);
      return TRUE;  // the focus goes to the first list
    case WM_COMMAND:
      self->OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return TRUE;
    case WM_CLOSE:
      // The close box, the system menu and Alt+F4: "Cancel".
      self->outcome_ = false;
      return TRUE;
    case WM_NCDESTROY:
      SetWindowLongPtrW(dialog, DWLP_USER, 0);
      return FALSE;
  }
  return FALSE;
}
