#include "app/win32/win32_main_window.h"

#include <algorithm>
#include <utility>

#include "app/win32/message_pump.h"
#include "app/win32/resource_ids.h"
#include "app/win32/screen_metrics.h"
#include "app/win32/setup_dialog.h"
#include "app/win32/win32_error.h"
#include "app/win32/window_font.h"
#include "window/main_window_layout.h"

namespace layout = main_window_layout;

namespace {

constexpr wchar_t kClassName[] = L"VeskaSendWindow";
// Announces one piece of posted work; the window runs it when its thread handles the message.
constexpr UINT kPostedWorkMessage = WM_APP + 1;
// Not IDOK or IDCANCEL: those are what the dialog manager sends for Enter and Escape.
constexpr int kConfigId = 101;
constexpr int kTransferId = 102;
constexpr int kCloseId = 103;
constexpr int kStatusId = 104;

constexpr DWORD kWindowStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
// Its own taskbar button; WS_EX_CONTROLPARENT marks it for the dialog manager's keys.
constexpr DWORD kWindowExStyle = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;

void RegisterWindowClass(WNDPROC procedure) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExW(instance, kClassName, &existing)) return;
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = procedure;
  cls.hInstance = instance;
  cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  // Shared icons belong to the system: nothing to free.
  cls.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON,
                                            GetSystemMetrics(SM_CXICON),
                                            GetSystemMetrics(SM_CYICON), LR_SHARED));
  cls.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON,
                                              GetSystemMetrics(SM_CXSMICON),
                                              GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  cls.lpszClassName = kClassName;
  if (!RegisterClassExW(&cls)) ThrowLastError("RegisterClassEx (main window)");
}

COLORREF ToColorRef(Rgb colour) { return RGB(colour.red, colour.green, colour.blue); }

int WidestButtonText(const FontHandle& font) {
  int widest = 0;
  for (const char* text : {layout::kConfigText, layout::kTransferText, layout::kCloseText})
    widest = std::max(widest, TextWidth(font, text));
  return widest;
}

}  // namespace

Win32MainWindow::Win32MainWindow(const std::string& title, MessageBoxes& boxes,
                                 ComDeviceLayer& layer, PortListSource listPorts)
    : boxes_(boxes),
      dpi_(ScreenDpi()),
      font_(CreatePixelFont(layout::kFontFace, layout::kFontPixelHeight, dpi_)),
      boldFont_(CreatePixelFont(layout::kFontFace, layout::kFontPixelHeight, dpi_, true)),
      acrossDpi_(layout::AcrossDpi(dpi_, WidestButtonText(font_))),
      statusColour_(kStatusNavy),
      behaviour_(*this, title, layer, std::move(listPorts)) {
  RegisterWindowClass(&Win32MainWindow::WindowProc);
  const RECT design = ScaledRect(
      LayoutRect{0, 0, layout::kDesignClientSize.width, layout::kDesignClientSize.height},
      acrossDpi_, dpi_);
  HWND window = CreateWindowExW(kWindowExStyle, kClassName, WideFromUtf8(layout::kCaption).c_str(),
                                kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT, design.right,
                                design.bottom, nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (!window) ThrowLastError("CreateWindowEx (main window)");
  window_ = UniqueWindow(window);
  posted_.SetWake([window] { return PostMessageW(window, kPostedWorkMessage, 0, 0) != 0; });
  // The client size replaces the design size at once; no control moves.
  SetClientSize(window, layout::ClientSize(), acrossDpi_, dpi_);
  CreateControls();
  CentreOnScreen(window);
}

Win32MainWindow::~Win32MainWindow() {
  // The window and its controls go while everything they use is still here.
  window_.Reset();
  posted_.SetWake({});
}

HWND Win32MainWindow::CreateButton(const char* text, int id, const LayoutRect& rect) {
  const RECT r = ScaledRect(rect, acrossDpi_, dpi_);
  HWND button = CreateWindowExW(
      0, L"BUTTON", WideFromUtf8(text).c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
      r.left, r.top, r.right - r.left, r.bottom - r.top, window_.Get(),
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (!button) ThrowLastError("CreateWindowEx (button)");
  SetControlFont(button, font_);
  return button;
}

void Win32MainWindow::CreateControls() {
  // Created in tab order: the dialog manager's Tab follows the order of the children.
  configButton_ = CreateButton(layout::kConfigText, kConfigId, layout::kConfigButton);
  transferButton_ = CreateButton(layout::kTransferText, kTransferId, layout::kTransferButton);
  closeButton_ = CreateButton(layout::kCloseText, kCloseId, layout::kCloseButton);

  const RECT s = ScaledRect(layout::kStatusLine, acrossDpi_, dpi_);
  // Centred both ways: SS_CENTERIMAGE centres the one line vertically.
  statusLine_ = CreateWindowExW(
      0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX, s.left,
      s.top, s.right - s.left, s.bottom - s.top, window_.Get(),
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusId)), GetModuleHandleW(nullptr), nullptr);
  if (!statusLine_) ThrowLastError("CreateWindowEx (status line)");
  SetControlFont(statusLine_, boldFont_);

  connectionLamp_ = std::make_unique<LampControl>(
      window_.Get(), ScaledRect(layout::kConnectionLamp, acrossDpi_, dpi_), dpi_,
      behaviour_.ConnectionLamp(), pictures_);
  transmitLamp_ = std::make_unique<LampControl>(window_.Get(),
                                                ScaledRect(layout::kTransmitLamp, acrossDpi_, dpi_),
                                                dpi_, behaviour_.TransmitLamp(), pictures_);
}

void Win32MainWindow::SetStatus(const std::string& text, Rgb colour) {
  statusColour_ = colour;
  SetWindowTextW(statusLine_, WideFromUtf8(text).c_str());
  InvalidateRect(statusLine_, nullptr, TRUE);
}

void Win32MainWindow::SetTransferEnabled(bool enabled) {
  EnableWindow(transferButton_, enabled ? TRUE : FALSE);
}

void Win32MainWindow::ShowErrorBox(const std::string& caption, const std::string& text) {
  boxes_.ShowError(window_.Get(), WideFromUtf8(caption), WideFromUtf8(text));
}

void Win32MainWindow::ShowMessageBox(const std::string& caption, const std::string& text) {
  boxes_.ShowMessage(window_.Get(), WideFromUtf8(caption), WideFromUtf8(text));
}

void Win32MainWindow::PostToUiThread(std::function<void()> work) { posted_.Post(std::move(work)); }

void Win32MainWindow::CloseWindow() {
  // The same road as the close box: the behaviour may keep the window while a transfer runs.
  if (window_) SendMessageW(window_.Get(), WM_CLOSE, 0, 0);
}

void Win32MainWindow::RepaintLamp(const TComLed& lamp) {
  if (connectionLamp_ && &connectionLamp_->Lamp() == &lamp) connectionLamp_->Invalidate();
  if (transmitLamp_ && &transmitLamp_->Lamp() == &lamp) transmitLamp_->Invalidate();
}

void Win32MainWindow::ProcessPendingEvents() { ProcessPendingMessages(); }

bool Win32MainWindow::RunSetupDialog(SetupForm& form) {
  TComSetupFrm dialog(form, window_.Get());
  return dialog.ShowModal();
}

LRESULT CALLBACK Win32MainWindow::WindowProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  // No error leaves a window procedure: one that escapes is shown like any command's.
  try {
    return self->OnMessage(window, message, wParam, lParam);
  } catch (const std::exception& error) {
    self->behaviour_.ShowError(error);
    return 0;
  }
}

LRESULT Win32MainWindow::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SHOWWINDOW:
      if (wParam) {
        // Before the first drawing: the frame is known now, and the status line is set.
        if (!centred_) {
          centred_ = true;
          CentreOnScreen(window);
        }
        behaviour_.OnShow();
      }
      break;
    case WM_ACTIVATE:
      // The first enabled control in tab order takes the focus, which is always Config.
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
        SetFocus(configButton_);
        return 0;
      }
      break;
    case WM_SETFOCUS:
      SetFocus(configButton_);
      return 0;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(lParam) == statusLine_) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, ToColorRef(statusColour_));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
      }
      break;
    case kPostedWorkMessage:
      posted_.RunOne();
      return 0;
    case WM_CLOSE:
      // Close box, system menu, Alt+F4 and the Close button all come here.
      if (behaviour_.OnCloseRequested()) DestroyWindow(window);
      return 0;
    case WM_QUERYENDSESSION:
      return OnQueryEndSession(lParam) ? TRUE : FALSE;
    case WM_ENDSESSION:
      if (wParam) OnSessionEnding();
      return 0;
    case WM_DESTROY:
      posted_.SetWake({});
      break;
    case WM_NCDESTROY:
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      window_.Release();
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The session is to end (log-off, shutdown, restart). The system ends the process once every
// window has answered WM_ENDSESSION, and this thread can finish a transfer only by returning to
// it: a transfer under way is asked to end as for a signal (at its next line boundary, then the
// port closes, the window closes and the program ends), and the session waits for that, unless
// it cannot be refused.
bool Win32MainWindow::OnQueryEndSession(LPARAM how) {
  const bool sending =
      behaviour_.Phase() == TransferPhase::Sending && behaviour_.ComPort().Connected();
  if (!sending) return true;
  behaviour_.OnEndRequested();
  return (how & ENDSESSION_CRITICAL) != 0;
}

// The session ends once this returns: the end path, and the port closed now, since the window's
// destruction, which would close it, may never come.
void Win32MainWindow::OnSessionEnding() {
  behaviour_.OnEndRequested();
  // A transfer's write still under way (a session that could not be refused) is left to the
  // transfer: closing the port here would cut its line.
  if (behaviour_.Phase() != TransferPhase::Sending) behaviour_.ComPort().CloseSilently();
}

void Win32MainWindow::OnCommand(int id, HWND from) {
  switch (id) {
    case kConfigId:
      behaviour_.OnConfigPressed();
      break;
    case kTransferId:
      behaviour_.OnTransferPressed();
      break;
    case kCloseId:
      behaviour_.OnClosePressed();
      break;
    // Enter: the window has no default button, so the dialog manager asks for IDOK; the
    // focused button is pressed.
    case IDOK:
      if (!from) PressFocusedButton();
      break;
    // Escape does nothing.
    case IDCANCEL:
      break;
  }
}

void Win32MainWindow::PressFocusedButton() {
  HWND focused = GetFocus();
  if (focused != configButton_ && focused != transferButton_ && focused != closeButton_) return;
  if (!IsWindowEnabled(focused)) return;
  SendMessageW(window_.Get(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focused), BN_CLICKED),
               reinterpret_cast<LPARAM>(focused));
}

void Win32MainWindow::ShowTaskProgress(TaskProgress state, std::size_t line, std::size_t lines) {
  taskbar_.Show(Handle(), state, line, lines);
}
