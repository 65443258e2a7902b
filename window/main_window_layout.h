// The main window's fixed layout: where each control sits in the client area, and its texts.
#pragma once

#include "window/layout.h"

namespace main_window_layout {

inline constexpr char kCaption[] = "VESKA インストーラ転送ツール";  // UTF-8
inline constexpr char kFontFace[] = "Tahoma";
inline constexpr int kFontPixelHeight = 11;

// The size the window is designed at; ClientSize() replaces it when the window is created.
inline constexpr LayoutSize kDesignClientSize{399, 70};

inline constexpr LayoutRect kStatusLine{8, 8, 329, 25};
inline constexpr LayoutRect kConnectionLamp{343, 8, 25, 25};
inline constexpr LayoutRect kTransmitLamp{368, 8, 25, 25};
inline constexpr LayoutRect kConfigButton{8, 35, 125, 25};
inline constexpr LayoutRect kTransferButton{139, 35, 125, 25};
inline constexpr LayoutRect kCloseButton{270, 35, 125, 25};

inline constexpr char kConfigText[] = "Config";
inline constexpr char kTransferText[] = "Transfer VESKA installer";
inline constexpr char kCloseText[] = "Close";

// The lamp pictures: 15 x 15, centred in the lamp's area.
inline constexpr int kLampPictureSize = 15;

// The room a button keeps beside its text, on each side: its edge and its focus rectangle.
inline constexpr int kButtonTextMargin = 4;

// The density the layout is scaled with across (left edges and widths; heights go with the
// screen's density): the screen's, or the least above it at which each button holds its text
// and margins. widestText: the widest button text, in pixels, in the buttons' font at the
// screen's density. A font does not grow exactly with the density (Tahoma's glyphs at 144 dots
// per inch round up), and a button cuts what does not fit.
constexpr int AcrossDpi(int dpi, int widestText) {
  const int needed = widestText + 2 * ScaleToDpi(kButtonTextMargin, dpi);
  int across = dpi;
  while (ScaleToDpi(kTransferButton.width, across) < needed)
    ++across;  // the three buttons are as wide
  return across;
}

// Height first, then width, both from the Close button plus a margin of 8: 403 x 68.
constexpr LayoutSize ClientSize(const LayoutRect& closeButton = kCloseButton) {
  LayoutSize size{};
  size.height = closeButton.Bottom() + 8;
  size.width = closeButton.Right() + 8;
  return size;
}

}  // namespace main_window_layout
