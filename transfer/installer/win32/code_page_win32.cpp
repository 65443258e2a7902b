// The 8-bit code page on Windows: the system's ANSI code page.
#include "serial/win32/win32_api.h"

#include <climits>
#include <stdexcept>

#include "transfer/installer/code_page.h"

namespace {
int CheckedLength(std::size_t size) {
  if (size > static_cast<std::size_t>(INT_MAX))
    throw std::length_error("text too long for the code page conversion");
  return static_cast<int>(size);
}
}  // namespace

std::u16string DecodeCodePage(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = CheckedLength(bytes.size());
  // No MB_ERR_INVALID_CHARS: an 8-bit file is never rejected; stray bytes become the system's
  // replacement characters.
  const int units = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
  if (units <= 0) return {};
  std::u16string text(static_cast<std::size_t>(units), u'\0');
  const int done = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size,
                                       reinterpret_cast<wchar_t*>(text.data()), units);
  text.resize(done > 0 ? static_cast<std::size_t>(done) : 0);
  return text;
}

bool EncodeCodePage(std::u16string_view text, std::string& out) {
  out.clear();
  if (text.empty()) return true;
  const int size = CheckedLength(text.size());
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  // UTF-8 as the ANSI code page takes neither flag nor default-character report; it fails on lone
  // surrogates instead.
  const bool utf8 = GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* usedDefaultOut = utf8 ? nullptr : &usedDefault;
  const int bytes =
      WideCharToMultiByte(CP_ACP, flags, wide, size, nullptr, 0, nullptr, usedDefaultOut);
  if (bytes <= 0 || usedDefault) return false;
  out.resize(static_cast<std::size_t>(bytes));
  const int done =
      WideCharToMultiByte(CP_ACP, flags, wide, size, out.data(), bytes, nullptr, usedDefaultOut);
  return done == bytes && !usedDefault;
}

std::string CodePageName() { return "code page " + std::to_string(GetACP()); }
