// The palette the program's windows are drawn with. The status line's colours are fixed (navy,
// and red for a missing installer) and were chosen for a light button face; on a dark system
// palette they would be unreadable (navy on dark grey: 1.6:1). So a dark system palette gives way
// to the style's light one; a light system palette is kept as it is.
#pragma once

#include <QPalette>

// True when the palette draws light text on a dark window.
bool IsDarkPalette(const QPalette& palette);
// `system` if it is light, else `light`.
QPalette ReadablePalette(const QPalette& system, const QPalette& light);
