// Fonts the window's design names but the system may lack.
#pragma once

#include <QString>

// Off Windows, makes the metric stand-ins for Tahoma and MS Sans Serif that Debian's fonts-wine
// ships available to this application; that folder is not on fontconfig's path. Missing files
// are skipped: the toolkit then falls back to a font of its own choice.
void AddWindowsFontStandIns();

// The face the settings dialog draws with on a screen of this device-pixel ratio. Its design face,
// MS Sans Serif, has only the bitmaps of the design size in the stand-in: above 1
// (QT_SCALE_FACTOR=2, for one) its glyphs would stay tiny, so a scalable face of the window's own,
// Tahoma, is used.
QString DialogFontFace(double devicePixelRatio);
