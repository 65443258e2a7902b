// What the status line and the Transfer button show for an installer choice.
#pragma once

#include <QColor>
#include <QString>

#include "transfer/installer_choice.h"

struct InstallerStatus {
  QString text;
  QColor color;
  bool transferEnabled;
};

// The status line's own colour, kept unless the installer was not found.
inline QColor StatusNavy() { return QColor(0, 0, 128); }

InstallerStatus StatusFor(InstallerChoice choice);
