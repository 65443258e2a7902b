/*
 * Turns the raw bytes of an installer file into UTF-16 text. A byte order mark at the front picks
 * the decoder and is cut off before decoding. Without a mark the bytes go to the code page
 * decoder, so UTF-8 that lacks its mark is read as code page text.
 */
#include "transfer/installer_text.h"

#include "text/utf8.h"
#include "transfer/code_page.h"
#include "transfer/transfer_errors.h"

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
  // Read as unsigned, since a plain char above 0x7F may be negative and would spoil the shift and
  // the OR.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned first = p[2 * i], second = p[2 * i + 1];
    // The bytes 41 00 give 0x0041 in little-endian order and 0x4100 in big-endian order.
    text[i] = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
  }
  return text;
}

std::u16string DecodeInstallerText(std::string_view bytes, const std::string& path) {
  std::size_t markLength = 0;
  const TextEncoding encoding = DetectEncoding(bytes, markLength);
  const std::string_view rest = bytes.substr(markLength);
  switch (encoding) {
    case TextEncoding::Utf8: {
      std::optional<std::u16string> text = DecodeUtf8(rest, Utf8Invalid::Refuse);
      // Silently sending nothing but 0x1A for a damaged file would look like success.
      if (!text) throw EInstallerText(EInstallerText::Kind::InvalidUtf8, path);
      // Returning *text alone would copy the whole string, as it is only a part of the local
      // optional.
      return std::move(*text);
    }
    case TextEncoding::Utf16LE: return DecodeUtf16(rest, false);
    case TextEncoding::Utf16BE: return DecodeUtf16(rest, true);
    case TextEncoding::CodePage: break;
  }
  return DecodeCodePage(rest);
}

// The result holds views, not copies, so the characters they point to must outlive it.
std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  ForEachLine(text, [&](std::u16string_view line) { lines.push_back(line); });
  return lines;
}
