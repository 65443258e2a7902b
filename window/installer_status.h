// What the status line and the Transfer button show for an installer choice.
#pragma once

#include <string>

#include "transfer/installer/installer_choice.h"
#include "window/colour.h"

struct InstallerStatus {
  std::string text;  // UTF-8
  Rgb colour;
  bool transferEnabled;
  bool operator==(const InstallerStatus&) const = default;
};

InstallerStatus StatusFor(InstallerChoice choice);
