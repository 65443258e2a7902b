// Whether the code page gives an 8-bit text back as stored (one rule for every platform, on top
// of its own decoding and encoding).
#include "transfer/installer/code_page.h"

#include "text/utf16.h"

std::size_t CodePageKeptPrefix(std::string_view bytes) {
  const std::u16string text = DecodeCodePage(bytes);
  std::string again;
  if (EncodeCodePage(text, again) && again == bytes) return bytes.size();
  // Only on the refusing path: character by character, up to the first that does not come back
  // as the bytes it came from.
  std::size_t at = 0;
  std::string one;
  for (std::size_t i = 0; i < text.size(); i += CharacterUnits(text, i)) {
    if (!EncodeCodePage(text.substr(i, CharacterUnits(text, i)), one) ||
        bytes.substr(at, one.size()) != one)
      return at;
    at += one.size();
  }
  // Every character came back, yet not the whole text: either some bytes were dropped in
  // decoding (at < size), or the code page does not encode a text as the sum of its characters,
  // which no ANSI code page does; then nothing can be vouched for.
  return at < bytes.size() ? at : 0;
}
