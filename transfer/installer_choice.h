// Which installer file the window found at its first showing.
#pragma once

#include <string>

enum class InstallerChoice { None = 0, VeskaC = 1, Veska = 2 };

// "VESKAC.BAS", "VESKA.BAS", or empty for None.
std::string InstallerFileName(InstallerChoice choice);
