#include "serial/win32/win32_api.h"

#include <climits>
#include <stdexcept>

namespace {

int CheckedSize(std::size_t size) {
  if (size > static_cast<std::size_t>(INT_MAX)) throw std::length_error("text too long to convert");
  return static_cast<int>(size);
}

bool ToWide(std::string_view utf8, DWORD flags, std::wstring& wide) {
  wide.clear();
  if (utf8.empty()) return true;
  const int size = CheckedSize(utf8.size());
  const int units = MultiByteToWideChar(CP_UTF8, flags, utf8.data(), size, nullptr, 0);
  if (units <= 0) return false;
  wide.resize(static_cast<std::size_t>(units));
  return MultiByteToWideChar(CP_UTF8, flags, utf8.data(), size, wide.data(), units) == units;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view utf8) {
  std::wstring wide;
  ToWide(utf8, 0, wide);
  return wide;
}

bool WideFromUtf8Strict(std::string_view utf8, std::wstring& wide) {
  return ToWide(utf8, MB_ERR_INVALID_CHARS, wide);
}

std::string Utf8FromWide(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = CheckedSize(wide.size());
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}
