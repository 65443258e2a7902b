/*
 * Probes a directory for the known installer names in order of preference; the first one present
 * wins.
 */
#include "transfer/installer/installer_detection.h"

#include <system_error>

bool IsInstallerPresent(const std::filesystem::path& path) {
  // With an error_code, status() reports a failed lookup in its result, which exists() then takes
  // as absent.
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

InstallerChoice DetectInstaller(const std::filesystem::path& dir) {
  for (InstallerChoice choice : {InstallerChoice::VeskaC, InstallerChoice::Veska})
    if (IsInstallerPresent(dir / InstallerFileName(choice))) return choice;
  return InstallerChoice::None;
}
