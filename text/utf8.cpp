#include "text/utf8.h"

#include "text/utf16.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The length of the valid sequence at p[0], 1 to 4, with its code point; 0 when none starts
// there. The bounds of the second byte rule out overlong forms, surrogates and values past
// U+10FFFF, so every sequence that passes is a scalar value of its shortest form.
std::size_t SequenceAt(const unsigned char* p, std::size_t available, char32_t& code) {
  const unsigned char lead = p[0];
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  std::size_t length;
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
    return 0;
  }
  if (available < length || p[1] < low || p[1] > high) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    code = (code << 6) | (p[k] & 0x3F);
  }
  return length;
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Walks the bytes, appending the text to out unless out is null. False at the first invalid
// sequence when refusing.
bool Walk(std::string_view bytes, Utf8Invalid invalid, std::u16string* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    char32_t code = 0;
    std::size_t length = SequenceAt(p + i, n - i, code);
    if (length == 0) {
      if (invalid == Utf8Invalid::Refuse) return false;
      code = kReplacement;
      length = 1;
    }
    if (out) AppendUtf16(*out, code);
    i += length;
  }
  return true;
}

}  // namespace

std::optional<std::u16string> DecodeUtf8(std::string_view bytes, Utf8Invalid invalid) {
  std::u16string text;
  // Never more units than bytes.
  text.reserve(bytes.size());
  if (!Walk(bytes, invalid, &text)) return std::nullopt;
  return text;
}

bool IsValidUtf8(std::string_view bytes) { return Walk(bytes, Utf8Invalid::Refuse, nullptr); }

std::string Utf8FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t units = CharacterUnits(text, i);
    AppendUtf8(out, units == 1 && IsSurrogate(text[i]) ? kReplacement : CodePointAt(text, i));
    i += units - 1;
  }
  return out;
}
