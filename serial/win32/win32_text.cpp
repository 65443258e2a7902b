// The Windows API's wide texts are UTF-16: the program's one decoder and encoder serve them, so
// a text converts the same on every platform.
#include <optional>

#include "serial/win32/win32_api.h"
#include "text/utf8.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wide texts of the Windows API are UTF-16");

namespace {

std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

std::wstring WideFromUtf8(std::string_view utf8) { return Wide(Utf16FromUtf8(utf8)); }

bool WideFromUtf8Strict(std::string_view utf8, std::wstring& wide) {
  const std::optional<std::u16string> text = DecodeUtf8(utf8, Utf8Invalid::Refuse);
  if (!text) return false;
  wide = Wide(*text);
  return true;
}

std::string Utf8FromWide(std::wstring_view wide) {
  return Utf8FromUtf16(std::u16string(wide.begin(), wide.end()));
}
