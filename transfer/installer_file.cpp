/*
 * Makes a file name absolute by joining it to the working directory, taking its bytes as UTF-8 and
 * leaving ".." parts unresolved.
 */
#include "transfer/installer_file.h"

#include <filesystem>

std::string FullPath(const std::string& name) {
  std::error_code error;
  const std::filesystem::path path(std::u8string(name.begin(), name.end()));
  if (path.is_absolute()) return name;
  const std::filesystem::path directory = std::filesystem::current_path(error);
  // With no working directory to be had, the name goes back unchanged.
  if (error) return name;
  const std::u8string full = (directory / path).u8string();
  return std::string(full.begin(), full.end());
}
