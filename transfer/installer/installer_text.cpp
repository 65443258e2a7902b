/*
 * Recognises the byte-order mark and turns UTF-16 bytes into code units; the caller skips
 * markLength bytes before decoding.
 */
#include "transfer/installer/installer_text.h"

TextEncoding DetectEncoding(std::string_view bytes, std::size_t& markLength) {
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    markLength = 3;
    return TextEncoding::Utf8;
  }
  if (bytes.starts_with("\xFF\xFE")) {
    markLength = 2;
    return TextEncoding::Utf16LE;
  }
  if (bytes.starts_with("\xFE\xFF")) {
    markLength = 2;
    return TextEncoding::Utf16BE;
  }
  markLength = 0;
  return TextEncoding::CodePage;
}

std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string text(bytes.size() / 2, u'\0');
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Read as unsigned, so bytes from 0x80 up do not sign-extend: 41 00 gives 0x0041
    // little-endian, 0x4100 big-endian.
    const unsigned first = p[2 * i], second = p[2 * i + 1];
    text[i] = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
  }
  return text;
}
