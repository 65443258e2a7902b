#include "transfer/installer_wire.h"

#include <cstring>

#include "transfer/code_page.h"
#include "transfer/installer_file.h"
#include "transfer/installer_text.h"
#include "transfer/transfer_errors.h"

namespace {

char16_t FirstUnencodable(std::u16string_view line) {
  std::string one;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A surrogate pair is one character; judge it whole.
    const std::size_t length =
        (line[i] >= 0xD800 && line[i] <= 0xDBFF && i + 1 < line.size() && line[i + 1] >= 0xDC00 &&
         line[i + 1] <= 0xDFFF) ? 2 : 1;
    if (!EncodeCodePage(line.substr(i, length), one)) return line[i];
    i += length - 1;
  }
  return line.empty() ? u'\0' : line.front();
}

}  // namespace

InstallerWire::InstallerWire(std::u16string_view text, const std::string& path) {
  std::size_t units = 0;
  const std::size_t lines = ForEachLine(text, [&](std::u16string_view line) { units += line.size(); });
  // Exact for a single-byte code page; a double-byte one may grow it once.
  bytes_.reserve(units + 2 * lines);
  std::string encoded;
  ForEachLine(text, [&](std::u16string_view line) {
    ++lineCount_;
    if (!EncodeCodePage(line, encoded))
      throw EInstallerText(EInstallerText::Kind::Unencodable, path, lineCount_, FirstUnencodable(line));
    bytes_ += encoded;
    bytes_ += "\r\n";
  });
}

void InstallerWire::Release() {
  std::string().swap(bytes_);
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

InstallerWire LoadInstallerWire(const std::string& name) {
  std::u16string text;
  {
    const std::string content = ReadInstallerFile(name);
    text = DecodeInstallerText(content, FullPath(name));
  }
  return InstallerWire(text, FullPath(name));
}
