// A fresh directory that is the process's working directory for the object's lifetime: the
// program looks for its installer there.
#pragma once

#include <filesystem>
#include <string>

class WorkingDirectory {
 public:
  WorkingDirectory();
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  const std::filesystem::path& Path() const { return dir_; }
  void WriteFile(const std::string& name, const std::string& content) const;

 private:
  std::filesystem::path previous_;
  std::filesystem::path dir_;
};
