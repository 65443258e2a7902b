/*
 * Makes a name absolute against the working directory, handling names as UTF-8; where that
 * directory cannot be determined, the name comes back as given.
 */
#include "transfer/installer/installer_file.h"

#include <filesystem>

std::string FullPath(const std::string& name) {
  std::error_code error;
  const std::filesystem::path path(std::u8string(name.begin(), name.end()));
  if (path.is_absolute()) return name;
  std::filesystem::path directory = std::filesystem::current_path(error);
  if (error) {
    // The directory has been deleted since the program started in it: Linux still names it.
    directory = std::filesystem::read_symlink("/proc/self/cwd", error);
    if (error || !directory.is_absolute()) return name;
    // Linux appends this to the link's target: "/tmp/a (deleted)" becomes "/tmp/a".
    const std::u8string deleted = u8" (deleted)";
    const std::u8string text = directory.u8string();
    if (text.ends_with(deleted))
      directory = std::filesystem::path(text.substr(0, text.size() - deleted.size()));
  }
  const std::u8string full = (directory / path).u8string();
  return std::string(full.begin(), full.end());
}
