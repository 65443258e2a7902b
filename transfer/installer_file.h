// Reading the installer file whole; the file is closed again before this returns.
#pragma once

#include <string>

// The name as the user would look for it: relative names are taken against the current
// working directory.
std::string FullPath(const std::string& name);

// The whole content of the file. Throws EInstallerFile with the full path when the file cannot
// be opened or read (missing, no permission, a directory, ...).
std::string ReadInstallerFile(const std::string& name);
