// Which installer file the window found at its first showing.
#pragma once

#include <string>

enum class InstallerChoice { None = 0, VeskaC = 1, Veska = 2 };

// "VESKAC.BAS", "VESKA.BAS", or empty for None.
std::string InstallerFileName(InstallerChoice choice);

// What the window's status line says of the choice: "VESKAC.BAS found.", "VESKA.BAS found.",
// "VESKA installer not found."; the command line says the last one too.
std::string InstallerFoundText(InstallerChoice choice);
