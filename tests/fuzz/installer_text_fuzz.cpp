// Arbitrary file contents through decoding and line cutting; every result must keep the rules
// of the line list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "installer_oracle.h"
#include "transfer/installer/installer_text.h"
#include "transfer/installer/installer_wire.h"
#include "transfer/errors/transfer_errors.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Valid UTF-8 decodes one way only, so encoding the text again must give the bytes back.
std::string Utf8Of(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      Check(i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF);
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else {
      Check(c < 0xDC00 || c > 0xDFFF);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool HasLineBreakOrNul(std::string_view bytes) {
  return bytes.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::size_t markLength = 0;
  const TextEncoding encoding = DetectEncoding(bytes, markLength);

  std::u16string text;
  try {
    text = DecodeInstallerText(bytes, "/fuzz/VESKA.BAS");
  } catch (const EInstallerText& e) {
    // The one error decoding may raise, and only for a file marked as UTF-8.
    Check(encoding == TextEncoding::Utf8);
    Check(e.What() == EInstallerText::Kind::InvalidUtf8);
    try {
      BuildInstallerWire(bytes, "/fuzz/VESKA.BAS");
      Check(false);
    } catch (const EInstallerText& again) {
      Check(again.What() == EInstallerText::Kind::InvalidUtf8);
    }
    return 0;
  }

  switch (encoding) {
    case TextEncoding::CodePage:
      // Latin-1: one character per byte, same number.
      Check(markLength == 0 && text.size() == size);
      for (std::size_t i = 0; i < size; ++i) Check(text[i] == data[i]);
      break;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
      Check(text.size() == (size - 2) / 2);
      const bool big = encoding == TextEncoding::Utf16BE;
      for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned first = data[2 + 2 * i], second = data[3 + 2 * i];
        Check(text[i] == (big ? (first << 8 | second) : (second << 8 | first)));
      }
      break;
    }
    case TextEncoding::Utf8:
      Check(Utf8Of(text) == bytes.substr(3));
      break;
  }

  std::size_t total = 0;
  const std::size_t count = ForEachLine(text, [&](std::u16string_view line) {
    Check(line.find_first_of(std::u16string_view(u"\r\n\0", 3)) == std::u16string_view::npos);
    total += line.size();
  });
  Check(count == SplitLines(text).size());
  Check(total <= text.size());
  // An unmarked input with no line break and no NUL is one line, equal to it byte for byte;
  // an empty one is no line at all.
  if (encoding == TextEncoding::CodePage && !HasLineBreakOrNul(bytes)) {
    Check(count == (size == 0 ? 0u : 1u));
    if (size != 0) {
      const InstallerWire wire(text, "/fuzz/VESKA.BAS");
      InstallerWire::Cursor cursor = wire.Lines();
      std::string_view line;
      Check(cursor.Next(line));
      Check(line == std::string(bytes) + "\r\n");
      Check(!cursor.Next(line));
    }
  }

  // Whatever the text, the wire either holds every line with CR LF, or refuses a line.
  std::string reference;
  std::size_t refusedLine = 0;
  try {
    const InstallerWire wire(text, "/fuzz/VESKA.BAS");
    Check(wire.LineCount() == count);
    Check(wire.ByteCount() == total + 2 * count);
    std::size_t walked = 0;
    InstallerWire::Cursor cursor = wire.Lines();
    std::string_view line;
    while (cursor.Next(line)) {
      Check(line.size() >= 2 && line.ends_with("\r\n"));
      Check(line.find_first_of(std::string_view("\r\n\0", 3)) == line.size() - 2);
      reference += line;
      ++walked;
    }
    Check(walked == count);
  } catch (const EInstallerText& e) {
    Check(e.What() == EInstallerText::Kind::Unencodable);
    Check(e.Line() >= 1 && e.Line() <= count);
    refusedLine = e.Line();
  }

  // The transfer cuts 8-bit and UTF-8 files before decoding them; it must come to the same.
  try {
    const InstallerWire wire = BuildInstallerWire(bytes, "/fuzz/VESKA.BAS");
    Check(refusedLine == 0);
    Check(wire.LineCount() == count);
    std::string built;
    InstallerWire::Cursor cursor = wire.Lines();
    std::string_view line;
    while (cursor.Next(line)) built += line;
    Check(built == reference);
  } catch (const EInstallerText& e) {
    Check(e.What() == EInstallerText::Kind::Unencodable && e.Line() == refusedLine);
  }
  return 0;
}
