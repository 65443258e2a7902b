// Latin-1: every byte is the character of the same number, so an 8-bit file decodes and encodes
// back byte for byte.
#include "transfer/installer/code_page.h"

std::u16string DecodeCodePage(std::string_view bytes) {
  std::u16string text(bytes.size(), u'\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) text[i] = static_cast<unsigned char>(bytes[i]);
  return text;
}

bool EncodeCodePage(std::u16string_view text, std::string& out) {
  out.resize(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] > 0xFF) return false;
    out[i] = static_cast<char>(text[i]);
  }
  return true;
}

std::string CodePageName() { return "Latin-1"; }
