/*
 * Makes and enters a uniquely named temporary directory; the destructor goes back and deletes it
 * with its content.
 */
#include "working_directory.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

WorkingDirectory::WorkingDirectory() : previous_(std::filesystem::current_path()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "veska-test-XXXXXX").string();
  // mkdtemp writes the real name over the X's in pattern.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  std::filesystem::current_path(dir_);
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code ec;
  // Errors land in ec: a destructor must not throw.
  std::filesystem::current_path(previous_, ec);
  std::filesystem::remove_all(dir_, ec);
}

void WorkingDirectory::WriteFile(const std::string& name, const std::string& content) const {
  std::ofstream out(dir_ / name, std::ios::binary);
  out << content;
}
