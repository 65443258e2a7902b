// The screen's density and the fixed layouts placed on it: every rectangle of the layouts is
// designed at 96 dots per inch and scaled to the screen's, so the window keeps its proportions.
#pragma once

#include "serial/win32/win32_api.h"
#include "window/layout.h"

// The dots per inch the program draws at (it declares itself aware of the system's density).
int ScreenDpi();

RECT ScaledRect(const LayoutRect& rect, int dpi);
// The same with one density across (left edges and widths) and another down.
RECT ScaledRect(const LayoutRect& rect, int acrossDpi, int downDpi);
// Places a child window at a layout rectangle of its parent's client area.
void PlaceControl(HWND control, const LayoutRect& rect, int dpi);
// Sizes a top-level window so that its client area is `size` at the densities (across, down),
// frame added.
void SetClientSize(HWND window, LayoutSize size, int dpi);
void SetClientSize(HWND window, LayoutSize size, int acrossDpi, int downDpi);
// Centres a top-level window, frame included, on the whole rectangle of its monitor (the work
// area left beside the taskbar plays no part).
void CentreOnScreen(HWND window);
