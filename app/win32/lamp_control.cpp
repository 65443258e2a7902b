/*
 * Ties a small child window to a lamp object and draws the lamp's present state whenever the
 * system asks for a paint. The constructor registers the window class if needed and passes its own
 * address through CreateWindowExW; WindowProc stores it with the window and uses it to reach
 * Paint. State is read only while painting, so a change of the lamp shows after Invalidate.
 */
#include "app/win32/lamp_control.h"

#include "app/win32/screen_metrics.h"
#include "app/win32/win32_error.h"

namespace {

constexpr wchar_t kClassName[] = L"VeskaLamp";

void RegisterLampClass(WNDPROC procedure) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  // Later lamps find the class registered by the first; registering the name a second time would
  // fail.
  if (GetClassInfoExW(GetModuleHandleW(nullptr), kClassName, &existing)) return;
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = procedure;
  cls.hInstance = GetModuleHandleW(nullptr);
  cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  cls.lpszClassName = kClassName;
  if (!RegisterClassExW(&cls)) ThrowLastError("RegisterClassEx (lamp)");
}

}  // namespace

// The lamp and the pictures are kept by reference and must outlive the control's last paint. The
// window keeps this object's address, so the object must stay where it is.
LampControl::LampControl(HWND parent, const RECT& place, int dpi, const TComLed& lamp,
                         const LampPictures& pictures)
    : lamp_(lamp), pictures_(pictures), dpi_(dpi) {
  RegisterLampClass(&LampControl::WindowProc);
  const RECT& r = place;
  window_ =
      CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                      r.bottom - r.top, parent, nullptr, GetModuleHandleW(nullptr), this);
  if (!window_) ThrowLastError("CreateWindowEx (lamp)");
}

// FALSE leaves out the erasing, since Paint fills the background itself.
void LampControl::Invalidate() { InvalidateRect(window_, nullptr, FALSE); }

LRESULT CALLBACK LampControl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  // Null before WM_NCCREATE and after WM_NCDESTROY; messages then go to the default handling.
  auto* self = reinterpret_cast<LampControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_PAINT:
      if (self) {
        self->Paint();
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      return 1;  // the paint covers the whole area
    case WM_NCDESTROY:
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void LampControl::Paint() {
  const PaintScope paint(window_);
  RECT area{};
  GetClientRect(window_, &area);
  const int width = area.right;
  const int height = area.bottom;

  // Composed off-screen: background, then the picture without its corner colour.
  MemoryDc canvas(paint.Dc());
  // Compatible with the window's DC, not the canvas: a fresh memory DC holds a monochrome bitmap,
  // and one made from it would have no colours.
  const BitmapHandle surface(CreateCompatibleBitmap(paint.Dc(), width, height));
  if (!canvas || !surface) return;
  const SelectedObject onCanvas(canvas.Get(), surface.Get());
  FillRect(canvas.Get(), &area, GetSysColorBrush(COLOR_BTNFACE));

  // Read once, so that the picture and its transparent colour belong to the same state.
  const bool lit = lamp_.Lit();
  const SIZE picture = pictures_.Size();
  const int pictureWidth = ScaleToDpi(picture.cx, dpi_);
  const int pictureHeight = ScaleToDpi(picture.cy, dpi_);
  MemoryDc source(paint.Dc());
  const SelectedObject onSource(source.Get(), pictures_.Picture(lit));
  // Stretches the picture to its scaled size and leaves out pixels that have exactly the corner
  // colour, so the button-face background stays visible there.
  TransparentBlt(canvas.Get(), CentredOffset(width, pictureWidth),
                 CentredOffset(height, pictureHeight), pictureWidth, pictureHeight, source.Get(), 0,
                 0, picture.cx, picture.cy, pictures_.Transparent(lit));

  BitBlt(paint.Dc(), 0, 0, width, height, canvas.Get(), 0, 0, SRCCOPY);
}
