#include "transfer/installer/installer_wire.h"

#include <new>

#include "text/utf16.h"
#include "text/utf8.h"
#include "transfer/installer/code_page.h"
#include "transfer/installer/installer_file.h"
#include "transfer/installer/installer_text.h"
#include "transfer/errors/transfer_errors.h"

namespace {

// The first character of the line that the code page cannot carry, as a code point: a surrogate
// pair is one character, judged and named whole; a half without its partner is named as it is.
char32_t FirstUnencodable(std::u16string_view line) {
  std::string one;
  for (std::size_t i = 0; i < line.size(); i += CharacterUnits(line, i)) {
    if (!EncodeCodePage(line.substr(i, CharacterUnits(line, i)), one)) return CodePointAt(line, i);
  }
  return line.empty() ? U'\0' : line.front();
}

// Room for the lines of text (counted in units) and their CR LF: exact for an 8-bit code page.
template <class Char>
std::size_t WireSize(std::basic_string_view<Char> text) {
  std::size_t units = 0;
  const std::size_t lines =
      ForEachLine(text, [&](std::basic_string_view<Char> line) { units += line.size(); });
  return units + 2 * lines;
}

}  // namespace

InstallerWire::InstallerWire(std::u16string_view text, const std::string& path) {
  Reserve(WireSize(text));
  ForEachLine(text, [&](std::u16string_view line) { Add(line, path); });
}

void InstallerWire::Add(std::u16string_view line, const std::string& path) {
  ++lineCount_;
  if (!EncodeCodePage(line, encoded_))
    throw EInstallerText(EInstallerText::Kind::Unencodable, path, lineCount_,
                         FirstUnencodable(line));
  bytes_ += encoded_;
  bytes_ += "\r\n";
}

void InstallerWire::AddStored(std::string_view line, const std::string& path) {
  ++lineCount_;
  const std::size_t kept = CodePageKeptPrefix(line);
  if (kept != line.size()) throw EInstallerText::BytesNotKept(path, lineCount_, kept + 1);
  bytes_ += line;
  bytes_ += "\r\n";
}

void InstallerWire::Release() {
  std::string().swap(bytes_);
  std::string().swap(encoded_);
  lineCount_ = 0;
}

// Lines never hold CR or LF, and no code page turns another character into the byte LF, so
// each line ends at the first LF after its start.
bool InstallerWire::Cursor::Next(std::string_view& line) {
  if (rest_.empty()) return false;
  const std::size_t lf = rest_.find('\n');
  const std::size_t length = lf == std::string_view::npos ? rest_.size() : lf + 1;
  line = rest_.substr(0, length);
  rest_.remove_prefix(length);
  return true;
}

InstallerWire BuildInstallerWire(std::string_view content, const std::string& path) {
  std::size_t markLength = 0;
  const TextEncoding encoding = DetectEncoding(content, markLength);
  const std::string_view rest = content.substr(markLength);
  InstallerWire wire;
  switch (encoding) {
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
      // Here the decoded text is no larger than the file.
      const std::u16string text = DecodeUtf16(rest, encoding == TextEncoding::Utf16BE);
      return InstallerWire(text, path);
    }
    case TextEncoding::Utf8:
      // Judged whole, the part after a NUL included, before any line is taken.
      if (!IsValidUtf8(rest)) throw EInstallerText(EInstallerText::Kind::InvalidUtf8, path);
      wire.Reserve(WireSize(rest));
      ForEachLine(rest, [&](std::string_view line) {
        wire.Add(*DecodeUtf8(line, Utf8Invalid::Refuse), path);
      });
      return wire;
    case TextEncoding::CodePage:
      // The code page keeps CR, LF and NUL as they are and uses none of them inside another
      // character (double-byte code pages take trail bytes from 0x40 up). A line goes out as the
      // bytes the file holds, where the code page gives them back as stored.
      wire.Reserve(WireSize(rest));
      ForEachLine(rest, [&](std::string_view line) { wire.AddStored(line, path); });
      return wire;
  }
  return wire;
}

InstallerWire LoadInstallerWire(const std::string& name) {
  try {
    const std::string content = ReadInstallerFile(name);
    return BuildInstallerWire(content, FullPath(name));
  } catch (const std::bad_alloc&) {
    // The library's own word for it would tell the user neither what failed nor on which file.
    throw EInstallerFile(FullPath(name), EInstallerFile::Kind::OutOfMemory);
  }
}
