// A kernel handle owned here (an event, a thread, a file), and a registry key: closed on every
// path. Functions that fail give INVALID_HANDLE_VALUE or nullptr; neither is held.
#pragma once

#include "serial/handle_owner.h"
#include "serial/win32/win32_api.h"

struct KernelHandleTraits {
  using Handle = HANDLE;
  static HANDLE Empty() noexcept { return nullptr; }
  static bool Held(HANDLE handle) noexcept {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
  }
  void Release(HANDLE handle) const noexcept { CloseHandle(handle); }
};

using KernelHandle = HandleOwner<KernelHandleTraits>;

// An open registry key, closed on every path.
struct RegistryKeyTraits {
  using Handle = HKEY;
  static HKEY Empty() noexcept { return nullptr; }
  static bool Held(HKEY key) noexcept { return key != nullptr && key != INVALID_HANDLE_VALUE; }
  void Release(HKEY key) const noexcept { RegCloseKey(key); }
};

using RegistryKey = HandleOwner<RegistryKeyTraits>;
