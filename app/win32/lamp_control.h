// A lamp on the window: a small control that draws the state of a TComLed with the lamp
// pictures, centred in its area, the pictures' corner colour letting the background through.
// Drawn off-screen first, so a change never flickers.
#pragma once

#include "app/win32/lamp_pictures.h"
#include "window/com_led.h"
#include "window/layout.h"

class LampControl {
 public:
  // Created at `place` of the parent's client area (scaled already), showing `lamp`; the pictures
  // are scaled to the density.
  LampControl(HWND parent, const RECT& place, int dpi, const TComLed& lamp,
              const LampPictures& pictures);
  LampControl(const LampControl&) = delete;
  LampControl& operator=(const LampControl&) = delete;

  HWND Handle() const { return window_; }
  const TComLed& Lamp() const { return lamp_; }
  // Asks for the lamp to be drawn again; the drawing happens when its thread handles messages.
  void Invalidate();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Paint();

  const TComLed& lamp_;
  const LampPictures& pictures_;
  int dpi_;
  // A child of the main window, destroyed with it.
  HWND window_ = nullptr;
};
