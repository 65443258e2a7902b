/*
 * Converts escaped text to raw bytes and back. UnescapeText stops at the first bad escape and
 * writes problem only then. EscapeForDisplay accepts every byte, and UnescapeText turns its output
 * into the same bytes again.
 */
#include "transfer/reply/escaped_text.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> UnescapeText(std::string_view text, std::string& problem) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes += text[i];
      continue;
    }
    if (++i == text.size()) {
      problem = "a lone \\ at the end";
      return std::nullopt;
    }
    switch (text[i]) {
      case 'r':
        bytes += '\r';
        break;
      case 'n':
        bytes += '\n';
        break;
      case '\\':
        bytes += '\\';
        break;
      case 'x': {
        // The length is tested before each digit is read, so a text that ends in \x4 gives low =
        // -1 and is refused.
        const int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
          problem = "\\x needs two hexadecimal digits";
          return std::nullopt;
        }
        // \x1B gives 1 * 16 + 11 = 27. Exactly two digits are taken, so \x414 means the byte 0x41
        // followed by the character 4.
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        problem =
            std::string("unknown escape \\") + text[i] + " (\\r, \\n, \\xNN and \\\\ are known)";
        return std::nullopt;
    }
  }
  return bytes;
}

std::string EscapeForDisplay(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string shown;
  for (const char c : bytes) {
    // A plain char may be negative, and shifting it would then index outside kDigits.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\')
      shown += "\\\\";
    else if (c == '\r')
      shown += "\\r";
    else if (c == '\n')
      shown += "\\n";
    else if (byte >= 0x20 && byte < 0x7F)
      shown += c;
    else
      shown += std::string("\\x") + kDigits[byte >> 4] + kDigits[byte & 0xF];
  }
  return shown;
}
