// Reading the installer file whole; the file is closed again before this returns.
#pragma once

#include <cstdint>
#include <string>

// No installer comes near this; a larger file is refused before it is read, so that a huge
// file (or one that never ends) neither exhausts memory nor freezes the window.
constexpr std::uint64_t kInstallerSizeLimit = 64ull << 20;

// The name as the user would look for it: relative names are taken against the current
// working directory.
std::string FullPath(const std::string& name);

// The whole content of the file. Throws EInstallerFile with the full path when the file cannot
// be opened or read (missing, no permission, a directory, ...), when it is not a regular file
// (a pipe, a device; never opened in a way that could block), or when it holds more than
// kInstallerSizeLimit bytes.
std::string ReadInstallerFile(const std::string& name);
