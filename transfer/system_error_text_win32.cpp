// The system's text for an error code on Windows, in the user's language.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <memory>

#include "transfer/system_error_text.h"

namespace {
struct LocalFreeDeleter {
  void operator()(wchar_t* p) const { LocalFree(p); }
};
}  // namespace

std::string SystemErrorText(int code) {
  wchar_t* raw = nullptr;
  const DWORD units = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
      static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
  std::unique_ptr<wchar_t, LocalFreeDeleter> owned(raw);
  // No text for the code: the caller's message then simply has none.
  if (units == 0 || !raw) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, raw, static_cast<int>(units), nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, raw, static_cast<int>(units), text.data(), size, nullptr, nullptr);
  return text;
}
