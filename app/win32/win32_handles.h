// Owners of the Windows objects the front end creates: each is released on every path.
#pragma once

#include "serial/handle_owner.h"
#include "serial/win32/win32_api.h"

// A window created by this program; destroyed with its children when the owner goes. A window
// destroyed by other means (its own close) is given up with Release.
struct WindowTraits {
  using Handle = HWND;
  static HWND Empty() noexcept { return nullptr; }
  static bool Held(HWND window) noexcept { return window != nullptr; }
  void Release(HWND window) const noexcept { DestroyWindow(window); }
};
using UniqueWindow = HandleOwner<WindowTraits>;

// A GDI object (font, bitmap, brush) owned here.
template <class Object>
struct GdiObjectTraits {
  using Handle = Object;
  static Object Empty() noexcept { return nullptr; }
  static bool Held(Object object) noexcept { return object != nullptr; }
  void Release(Object object) const noexcept { DeleteObject(object); }
};
template <class Object>
using GdiObject = HandleOwner<GdiObjectTraits<Object>>;

using FontHandle = GdiObject<HFONT>;
using BitmapHandle = GdiObject<HBITMAP>;

// A device context compatible with another, for drawing off-screen; deleted with its owner.
class MemoryDc {
 public:
  explicit MemoryDc(HDC compatibleWith) : dc_(CreateCompatibleDC(compatibleWith)) {}
  ~MemoryDc() {
    if (dc_) DeleteDC(dc_);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  HDC Get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HDC dc_;
};

// A window's (or, for nullptr, the screen's) device context, released when done.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDc() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC Get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HWND window_;
  HDC dc_;
};

// An object selected into a device context for one drawing; the previous one is put back.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~SelectedObject() {
    if (previous_ && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
  }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// One WM_PAINT: BeginPaint to EndPaint.
class PaintScope {
 public:
  explicit PaintScope(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {}
  ~PaintScope() { EndPaint(window_, &paint_); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HDC Dc() const { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_;
};
