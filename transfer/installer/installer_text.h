// Turning the installer's bytes into text and the text into lines, as a text file is loaded:
// decoding by byte-order mark, and cutting at CR, LF, CR LF and NUL.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

enum class TextEncoding { CodePage, Utf8, Utf16LE, Utf16BE };

// The encoding that the first bytes announce, tested in the order EF BB BF, FF FE, FE FF;
// CodePage when no mark matches. markLength receives the length of the mark (0 for none).
TextEncoding DetectEncoding(std::string_view bytes, std::size_t& markLength);

// Pairs of bytes; a last odd byte is ignored. Unpaired surrogates are kept as they are.
std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian);

// Calls line(view) for every line of text, in order: a line ends at CR, LF, CR LF or NUL;
// LF CR and CR CR LF end two lines; a final terminator adds no empty line; the first NUL ends
// the text. Every other character stays in its line. Returns the line count.
// Works on decoded text, and equally on the bytes of an 8-bit or UTF-8 file, where CR, LF and
// NUL bytes never occur inside another character.
template <class Char, class LineFn>
std::size_t ForEachLine(std::basic_string_view<Char> text, LineFn&& line) {
  constexpr Char kCr = 0x0D, kLf = 0x0A, kNul = 0;
  std::size_t count = 0;
  std::size_t pos = 0;
  const std::size_t end = text.size();
  while (pos < end && text[pos] != kNul) {
    std::size_t stop = pos;
    while (stop < end && text[stop] != kCr && text[stop] != kLf && text[stop] != kNul) ++stop;
    line(text.substr(pos, stop - pos));
    ++count;
    pos = stop;
    if (pos < end && text[pos] == kCr) ++pos;
    if (pos < end && text[pos] == kLf) ++pos;
  }
  return count;
}
template <class LineFn>
std::size_t ForEachLine(std::u16string_view text, LineFn&& line) {
  return ForEachLine<char16_t>(text, std::forward<LineFn>(line));
}
