// A file descriptor owned here: closed on every path.
#pragma once

#include <unistd.h>

#include "serial/handle_owner.h"

struct FileDescriptorTraits {
  using Handle = int;
  static int Empty() noexcept { return -1; }
  static bool Held(int fd) noexcept { return fd >= 0; }
  void Release(int fd) const noexcept { ::close(fd); }
};

using FileDescriptor = HandleOwner<FileDescriptorTraits>;
