// Fonts the window's design names but the system may lack.
#pragma once

// Off Windows, makes the metric stand-ins for Tahoma and MS Sans Serif that Debian's fonts-wine
// ships available to this application; that folder is not on fontconfig's path. Missing files
// are skipped: the toolkit then falls back to a font of its own choice.
void AddWindowsFontStandIns();
