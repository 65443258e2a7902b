// The application title: the caption of every message box, formed once from the program file.
#pragma once

#include <QString>

// The part after the last backslash or slash, cut at its first full stop, every character after
// the first in lower case: "C:\Tools\SEND.TOOL.EXE" gives "Send".
QString ApplicationTitle(const QString& programFilePath);
