// The system's text for an error code on Windows, in the user's language.
#include "serial/win32/win32_api.h"

#include <memory>

#include "transfer/errors/system_error_text.h"

namespace {
struct LocalFreeDeleter {
  void operator()(wchar_t* p) const { LocalFree(p); }
};
}  // namespace

std::string SystemErrorText(int code) {
  wchar_t* raw = nullptr;
  const DWORD units = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
  std::unique_ptr<wchar_t, LocalFreeDeleter> owned(raw);
  // No text for the code: the caller's message then simply has none.
  if (units == 0 || !raw) return {};
  return Utf8FromWide(std::wstring_view(raw, units));
}
