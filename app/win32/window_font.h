// The fonts of the layouts: a face at a character height in pixels at 96 dots per inch.
#pragma once

#include <string>

#include "app/win32/win32_handles.h"

FontHandle CreatePixelFont(const char* face, int pixelHeight, int dpi, bool bold = false);
// Gives a control (or a window and, with children, all its child windows) the font.
void SetControlFont(HWND control, const FontHandle& font);
// The width of a one-line text in the font on the screen, in pixels.
int TextWidth(const FontHandle& font, const std::string& text);
