// A colour as the window's rules name it, in 8-bit red, green and blue.
#pragma once

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
  bool operator==(const Rgb&) const = default;
};

// The status line's own colour, and the colour that says the installer is missing.
inline constexpr Rgb kStatusNavy{0, 0, 128};
inline constexpr Rgb kStatusRed{255, 0, 0};
