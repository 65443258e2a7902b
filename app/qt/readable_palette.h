// The palette the program's windows are drawn with. The status line's colours are fixed (navy,
// and red for a missing installer) and were chosen for a light button face; on a dark system
// palette they would be unreadable (navy on dark grey: 1.3:1). So a dark system palette gives way
// to a light one of the program's own; a light system palette is kept as it is. The style's
// standard palette is no way out: under a desktop's platform theme (gtk3 with a dark GTK theme)
// Fusion hands back the desktop's dark palette.
#pragma once

#include <QPalette>

// True when the palette draws light text on a dark window.
bool IsDarkPalette(const QPalette& palette);
// The classic light face, whatever the desktop says: grey buttons and window (240, 240, 240),
// black text, white fields.
QPalette LightPalette();
// `system` if it is light, else `light`.
QPalette ReadablePalette(const QPalette& system, const QPalette& light);
