/*
 * Takes the device number of our descriptor, then walks /proc/<pid>/fd and stats each entry for
 * the same number. The first match ends the search with Some, so Unknown and None are settled only
 * after the whole walk.
 */
#include "serial/posix/tty_openers.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct CloseDir {
  void operator()(DIR* dir) const { closedir(dir); }
};
using Dir = std::unique_ptr<DIR, CloseDir>;

bool Numeric(const char* name) {
  if (*name == '\0') return false;
  for (; *name; ++name)
    if (*name < '0' || *name > '9') return false;
  return true;
}

}  // namespace

OtherOpeners OtherOpenersOf(int ours) {
  struct stat tty {};
  if (fstat(ours, &tty) != 0 || !S_ISCHR(tty.st_mode)) return OtherOpeners::Unknown;
  const Dir processes(opendir("/proc"));
  if (!processes) return OtherOpeners::Unknown;
  const std::string self = std::to_string(getpid());
  const std::string ourFd = std::to_string(ours);
  bool unreadable = false;
  while (const dirent* process = readdir(processes.get())) {
    // /proc also holds entries that are no process, such as "meminfo".
    if (!Numeric(process->d_name)) continue;
    const std::string fds = std::string("/proc/") + process->d_name + "/fd";
    const Dir open(opendir(fds.c_str()));
    if (!open) {
      // A process that has ended meanwhile holds nothing.
      if (errno != ENOENT) unreadable = true;
      continue;
    }
    const bool isSelf = self == process->d_name;
    while (const dirent* fd = readdir(open.get())) {
      // Skips "." and ".." too, which are not numeric.
      if (!Numeric(fd->d_name) || (isSelf && ourFd == fd->d_name)) continue;
      struct stat file {};
      if (stat((fds + "/" + fd->d_name).c_str(), &file) != 0) {
        if (errno != ENOENT) unreadable = true;
        continue;
      }
      // Block devices number separately, hence the type test; st_rdev matches whatever path the
      // tty was opened by.
      if (S_ISCHR(file.st_mode) && file.st_rdev == tty.st_rdev) return OtherOpeners::Some;
    }
  }
  // One unreadable process is enough to turn None into Unknown.
  return unreadable ? OtherOpeners::Unknown : OtherOpeners::None;
}
