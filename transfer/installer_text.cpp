#include "transfer/installer_text.h"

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

namespace {

// Walks bytes as strict UTF-8; appends the text to out unless out is null. False at the first
// invalid sequence.
bool WalkUtf8(std::string_view bytes, std::u16string* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char lead = p[i];
    if (lead < 0x80) {
      if (out) out->push_back(lead);
      ++i;
      continue;
    }
    std::size_t length;
    char32_t code;
    // The bounds of the second byte rule out overlong forms, surrogates and values past U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (n - i < length) return false;
    if (p[i + 1] < low || p[i + 1] > high) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[i + k] & 0x3F);
    }
    if (out && code >= 0x10000) {
      code -= 0x10000;
      out->push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out->push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else if (out) {
      out->push_back(static_cast<char16_t>(code));
    }
    i += length;
  }
  return true;
}

}  // namespace

std::optional<std::u16string> DecodeUtf8(std::string_view bytes) {
  std::u16string text;
  // Never more units than bytes.
  text.reserve(bytes.size());
  if (!WalkUtf8(bytes, &text)) return std::nullopt;
  return text;
}

bool IsValidUtf8(std::string_view bytes) { return WalkUtf8(bytes, nullptr); }

std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string text(bytes.size() / 2, u'\0');
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned first = p[2 * i], second = p[2 * i + 1];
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
      std::optional<std::u16string> text = DecodeUtf8(rest);
      // Silently sending nothing but 0x1A for a damaged file would look like success.
      if (!text) throw EInstallerText(EInstallerText::Kind::InvalidUtf8, path);
      return std::move(*text);
    }
    case TextEncoding::Utf16LE: return DecodeUtf16(rest, false);
    case TextEncoding::Utf16BE: return DecodeUtf16(rest, true);
    case TextEncoding::CodePage: break;
  }
  return DecodeCodePage(rest);
}

std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  ForEachLine(text, [&](std::u16string_view line) { lines.push_back(line); });
  return lines;
}
