#include "app/qt/readable_palette.h"

#include <QColor>

bool IsDarkPalette(const QPalette& palette) {
  return palette.color(QPalette::Window).lightnessF() <
         palette.color(QPalette::WindowText).lightnessF();
}

QPalette LightPalette() {
  // Every other role follows from the button colour: black text, white base, shades for the
  // bevels; each role is set, so nothing of the desktop's palette shows through.
  return QPalette(QColor(240, 240, 240));
}

QPalette ReadablePalette(const QPalette& system, const QPalette& light) {
  return IsDarkPalette(system) ? light : system;
}
