// Which installer file is in the working directory when the window is first shown.
#pragma once

#include <filesystem>

#include "transfer/installer/installer_choice.h"

// An existing entry that is not a directory, links followed: a file counts even when it cannot be
// read; a dangling link or a link to a directory does not.
bool IsInstallerPresent(const std::filesystem::path& path);

// "VESKAC.BAS" first, then "VESKA.BAS", each relative to dir.
InstallerChoice DetectInstaller(const std::filesystem::path& dir = {});
