// Rectangles of the fixed layouts, in pixels at 96 dots per inch.
#pragma once

struct LayoutRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  constexpr int Right() const { return left + width; }
  constexpr int Bottom() const { return top + height; }
  bool operator==(const LayoutRect&) const = default;
};

struct LayoutSize {
  int width = 0;
  int height = 0;
  bool operator==(const LayoutSize&) const = default;
};

// A length designed at 96 dots per inch, on a screen of dpi dots per inch, rounded to the
// nearest pixel.
constexpr int ScaleToDpi(int length, int dpi) {
  return (length * dpi + (length >= 0 ? 48 : -48)) / 96;
}

// Where a picture goes to be centred in an area, on one axis: (area - picture) / 2, rounded down,
// never below 0.
constexpr int CentredOffset(int area, int picture) {
  return area > picture ? (area - picture) / 2 : 0;
}

// Where a window of the given outer size (its frame included) goes to be centred in an area: half
// the room to spare on each side, the odd pixel to the right and below. Both front ends centre
// the main window and the Setup dialog with it, on the screen's whole rectangle.
constexpr LayoutRect CentredIn(const LayoutRect& area, const LayoutSize& outer) {
  return LayoutRect{area.left + (area.width - outer.width) / 2,
                    area.top + (area.height - outer.height) / 2, outer.width, outer.height};
}
