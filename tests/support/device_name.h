// A device name whose device can be swapped: a link in a fresh directory, pointed at one device
// and then another, as a USB adapter unplugged and plugged in again comes back under its name.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

class DeviceName {
 public:
  DeviceName() {
    std::string pattern = (std::filesystem::temp_directory_path() / "veska-name-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
  }
  ~DeviceName() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  DeviceName(const DeviceName&) = delete;
  DeviceName& operator=(const DeviceName&) = delete;

  // What the port object's Port names.
  std::string Path() const { return (dir_ / "ttyVeska").string(); }
  void PointTo(const std::string& device) const {
    std::error_code ignored;
    std::filesystem::remove(Path(), ignored);
    std::filesystem::create_symlink(device, Path());
  }

 private:
  std::filesystem::path dir_;
};
