/*
 * Turns the content of an installer file into UTF-16 text and cuts it into lines. The mark at the
 * start selects the decoder and is skipped; content without a mark goes to the code page decoder.
 */
#include "installer_oracle.h"

#include <optional>
#include <utility>

#include "text/utf8.h"
#include "transfer/installer/code_page.h"
#include "transfer/installer/installer_text.h"
#include "transfer/errors/transfer_errors.h"

std::u16string DecodeInstallerText(std::string_view bytes, const std::string& path) {
  std::size_t markLength = 0;
  const TextEncoding encoding = DetectEncoding(bytes, markLength);
  const std::string_view rest = bytes.substr(markLength);
  switch (encoding) {
    case TextEncoding::Utf8: {
      // An empty optional means invalid UTF-8 and becomes the exception; a file holding just the
      // mark gives an empty text instead.
      std::optional<std::u16string> text = DecodeUtf8(rest, Utf8Invalid::Refuse);
      if (!text) throw EInstallerText(EInstallerText::Kind::InvalidUtf8, path);
      return std::move(*text);
    }
    case TextEncoding::Utf16LE:
      return DecodeUtf16(rest, false);
    case TextEncoding::Utf16BE:
      return DecodeUtf16(rest, true);
    case TextEncoding::CodePage:
      break;
  }
  return DecodeCodePage(rest);
}

std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  ForEachLine(text, [&](std::u16string_view line) { lines.push_back(line); });
  return lines;
}
