/*
 * Turns layout measures designed at 96 dots per inch into pixels and applies them to windows. The
 * overloads with one density pass it on for both directions. Sizing a window and centring it are
 * separate steps; centring uses the window's current size, so it belongs after the sizing.
 */
#include "app/win32/screen_metrics.h"

#include "app/win32/win32_handles.h"

int ScreenDpi() {
  const WindowDc screen(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen.Get(), LOGPIXELSY) : 0;
  // 96 leaves the layout at its designed size when the density cannot be read.
  return dpi > 0 ? dpi : 96;
}

RECT ScaledRect(const LayoutRect& rect, int dpi) { return ScaledRect(rect, dpi, dpi); }

RECT ScaledRect(const LayoutRect& rect, int acrossDpi, int downDpi) {
  // Edges are scaled, not widths, so two rectangles that share an edge in the layout still share
  // it after rounding.
  return RECT{ScaleToDpi(rect.left, acrossDpi), ScaleToDpi(rect.top, downDpi),
              ScaleToDpi(rect.Right(), acrossDpi), ScaleToDpi(rect.Bottom(), downDpi)};
}

void PlaceControl(HWND control, const LayoutRect& rect, int dpi) {
  const RECT r = ScaledRect(rect, dpi);
  SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetClientSize(HWND window, LayoutSize size, int dpi) { SetClientSize(window, size, dpi, dpi); }

void SetClientSize(HWND window, LayoutSize size, int acrossDpi, int downDpi) {
  const int width = ScaleToDpi(size.width, acrossDpi);
  const int height = ScaleToDpi(size.height, downDpi);
  RECT outer{0, 0, width, height};
  // Grows the client rectangle by the frame. Its left and top become negative, so the size is
  // taken from the differences. FALSE means no menu bar.
  AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
  SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The frame the system really draws can differ from the computed one: correct by what is left.
  RECT client{};
  GetClientRect(window, &client);
  // If 400 was wanted and the client area came out 396 wide, dx is 4 and the outer width grows by
  // 4.
  const int dx = width - client.right;
  const int dy = height - client.bottom;
  if (dx != 0 || dy != 0) {
    RECT now{};
    GetWindowRect(window, &now);
    SetWindowPos(window, nullptr, 0, 0, now.right - now.left + dx, now.bottom - now.top + dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void CentreOnScreen(HWND window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  // Without the monitor's rectangle the window stays where it is.
  if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor)) return;
  RECT frame{};
  GetWindowRect(window, &frame);
  // A second monitor need not start at 0, 0, and its origin can be negative, so left and top go
  // into the centring too.
  const RECT& screen = monitor.rcMonitor;
  const LayoutRect place = CentredIn(
      LayoutRect{screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top},
      LayoutSize{frame.right - frame.left, frame.bottom - frame.top});
  SetWindowPos(window, nullptr, place.left, place.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
