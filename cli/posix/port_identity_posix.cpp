#include <sys/stat.h>

#include "cli/port_identity.h"
#include "serial/com_values.h"

namespace {

// What a name leads to, links followed: for a character device the device itself (two nodes of
// one device are one port), else the file; nullopt when it leads nowhere.
struct Target {
  bool device = false;
  dev_t id = 0;
  ino_t inode = 0;
  bool operator==(const Target&) const = default;
};

std::optional<Target> TargetOf(const std::string& name) {
  struct stat st {};
  if (stat(name.c_str(), &st) != 0) return std::nullopt;
  if (S_ISCHR(st.st_mode)) return Target{true, st.st_rdev, 0};
  return Target{false, st.st_dev, st.st_ino};
}

}  // namespace

bool SamePort(const std::string& a, const std::string& b) {
  if (IsNetworkPortName(a) || IsNetworkPortName(b)) return EqualIgnoringCase(a, b);
  if (a == b) return true;
  const std::optional<Target> targetA = TargetOf(a), targetB = TargetOf(b);
  return targetA && targetB && *targetA == *targetB;
}
