/*
 * Creates the fonts of the layouts, measures text in them and gives them to controls. A font that
 * cannot be created throws, while a missing screen device context gives a width of 0.
 */
#include "app/win32/window_font.h"

#include "app/win32/win32_error.h"
#include "window/layout.h"

FontHandle CreatePixelFont(const char* face, int pixelHeight, int dpi, bool bold) {
  // A negative height asks for the character height, not the cell height.
  FontHandle font(CreateFontW(-ScaleToDpi(pixelHeight, dpi), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL,
                              FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                              WideFromUtf8(face).c_str()));
  if (!font) ThrowLastError("CreateFont");
  return font;
}

int TextWidth(const FontHandle& font, const std::string& text) {
  const WindowDc screen(nullptr);
  if (!screen) return 0;
  const SelectedObject selected(screen.Get(), font.Get());
  const std::wstring wide = WideFromUtf8(text);
  SIZE size{};
  GetTextExtentPoint32W(screen.Get(), wide.c_str(), static_cast<int>(wide.size()), &size);
  return size.cx;
}

void SetControlFont(HWND control, const FontHandle& font) {
  // Windows does not take over the font, so it must outlive its use by the control; FALSE asks for
  // no immediate redraw.
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), FALSE);
}
