// The one UTF-8 decoder (and its encoder), for every layer: the installer file refuses what is
// not UTF-8, the window's and the system's texts replace it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// What decoding does with a byte that starts no valid sequence (a bad lead or continuation byte,
// a truncated or overlong form, an encoded surrogate, a value beyond U+10FFFF).
enum class Utf8Invalid {
  Refuse,   // the whole text is refused
  Replace,  // that byte becomes U+FFFD and decoding goes on at the next byte
};

// The UTF-16 text of the bytes; nullopt only with Refuse, at the first invalid sequence.
std::optional<std::u16string> DecodeUtf8(std::string_view bytes, Utf8Invalid invalid);
// The text of the bytes, invalid sequences replaced.
inline std::u16string Utf16FromUtf8(std::string_view bytes) {
  return *DecodeUtf8(bytes, Utf8Invalid::Replace);
}
// Whether the bytes are valid UTF-8 throughout, without building the text.
bool IsValidUtf8(std::string_view bytes);

// UTF-8 of a UTF-16 text; a surrogate without its partner becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view text);
