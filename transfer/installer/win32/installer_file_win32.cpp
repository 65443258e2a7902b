// Reading the installer file with the Win32 file API.
#include "transfer/installer/installer_file.h"

#include "serial/win32/kernel_handle.h"
#include "serial/win32/win32_api.h"
#include "transfer/errors/transfer_errors.h"

std::string ReadInstallerFile(const std::string& name) {
  // Others may read the file while we do, but not change it under us.
  KernelHandle file(CreateFileW(WideFromUtf8(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) throw EInstallerFile(FullPath(name), static_cast<int>(GetLastError()));
  // Only a disk file of a sensible size can be an installer: reading a pipe or a device could
  // block or never end, and a huge file would exhaust memory or freeze the window.
  if (GetFileType(file.Get()) != FILE_TYPE_DISK)
    throw EInstallerFile(FullPath(name), EInstallerFile::Kind::NotRegularFile);
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.Get(), &size))
    throw EInstallerFile(FullPath(name), static_cast<int>(GetLastError()));
  if (static_cast<ULONGLONG>(size.QuadPart) > kInstallerSizeLimit)
    throw EInstallerFile(FullPath(name), EInstallerFile::Kind::TooLarge);

  std::string content;
  if (size.QuadPart > 0) content.reserve(static_cast<std::size_t>(size.QuadPart));
  char chunk[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.Get(), chunk, sizeof chunk, &got, nullptr))
      throw EInstallerFile(FullPath(name), static_cast<int>(GetLastError()));
    if (got == 0) break;
    if (content.size() + got > kInstallerSizeLimit)
      throw EInstallerFile(FullPath(name), EInstallerFile::Kind::TooLarge);
    content.append(chunk, got);
  }
  return content;
}
