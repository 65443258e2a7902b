#include "transfer/installer_file.h"

#include <cerrno>
#include <filesystem>

#include "transfer/transfer_errors.h"

#ifdef _WIN32
#include "serial/win32_api.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

#else

class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

#endif

}  // namespace

std::string FullPath(const std::string& name) {
  std::error_code error;
  const std::filesystem::path path(std::u8string(name.begin(), name.end()));
  if (path.is_absolute()) return name;
  const std::filesystem::path directory = std::filesystem::current_path(error);
  if (error) return name;
  const std::u8string full = (directory / path).u8string();
  return std::string(full.begin(), full.end());
}

#ifdef _WIN32

std::string ReadInstallerFile(const std::string& name) {
  // Others may read the file while we do, but not change it under us.
  FileHandle file(CreateFileW(WideFromUtf8(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.Get() == INVALID_HANDLE_VALUE) throw EInstallerFile(FullPath(name), static_cast<int>(GetLastError()));
  std::string content;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0)
    content.reserve(static_cast<std::size_t>(size.QuadPart));
  char chunk[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.Get(), chunk, sizeof chunk, &got, nullptr))
      throw EInstallerFile(FullPath(name), static_cast<int>(GetLastError()));
    if (got == 0) break;
    content.append(chunk, got);
  }
  return content;
}

#else

std::string ReadInstallerFile(const std::string& name) {
  int fd;
  do fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) throw EInstallerFile(FullPath(name), errno);
  FileHandle file(fd);

  std::string content;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    content.reserve(static_cast<std::size_t>(info.st_size));
  // Read until the end even if the file grows meanwhile; the reservation above makes the usual
  // case a single allocation. A directory opens but fails here (EISDIR).
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(file.Get(), chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw EInstallerFile(FullPath(name), errno);
    }
    if (got == 0) break;
    content.append(chunk, static_cast<std::size_t>(got));
  }
  return content;
}

#endif
