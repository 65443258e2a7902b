// Reading the installer file with POSIX calls.
#include "transfer/installer/installer_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "serial/posix/file_descriptor.h"
#include "transfer/errors/transfer_errors.h"

namespace {

// Only a regular file of a sensible size can be an installer: a FIFO would block, a link to
// /dev/zero never end, a huge sparse file exhaust memory or freeze the window.
void CheckKind(const std::string& name, const struct stat& info) {
  if (S_ISDIR(info.st_mode)) throw EInstallerFile(FullPath(name), EISDIR);
  if (!S_ISREG(info.st_mode))
    throw EInstallerFile(FullPath(name), EInstallerFile::Kind::NotRegularFile);
  if (static_cast<std::uint64_t>(info.st_size) > kInstallerSizeLimit)
    throw EInstallerFile(FullPath(name), EInstallerFile::Kind::TooLarge);
}

}  // namespace

std::string ReadInstallerFile(const std::string& name) {
  // Judged before opening: opening a device node can block, or act on the device.
  struct stat info {};
  if (::stat(name.c_str(), &info) != 0) throw EInstallerFile(FullPath(name), errno);
  CheckKind(name, info);

  // Without blocking, should a FIFO have taken the file's place since; what was opened is
  // judged again.
  int fd;
  do fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) throw EInstallerFile(FullPath(name), errno);
  const FileDescriptor file(fd);
  if (::fstat(fd, &info) != 0) throw EInstallerFile(FullPath(name), errno);
  CheckKind(name, info);

  std::string content;
  if (info.st_size > 0) content.reserve(static_cast<std::size_t>(info.st_size));
  // Read until the end even if the file grows meanwhile, up to the limit; the reservation above
  // makes the usual case a single allocation.
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(file.Get(), chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw EInstallerFile(FullPath(name), errno);
    }
    if (got == 0) break;
    if (content.size() + static_cast<std::size_t>(got) > kInstallerSizeLimit)
      throw EInstallerFile(FullPath(name), EInstallerFile::Kind::TooLarge);
    content.append(chunk, static_cast<std::size_t>(got));
  }
  return content;
}
