/*
 * Words the messages of the transfer's exceptions and stores the values their getters return. Each
 * constructor has a helper here compose the complete text before std::runtime_error takes it, so
 * what() needs no further work. File errors get their reason from the system's text or from a
 * Kind, text errors are worded from a line and a character or byte position, and short writes from
 * the part and its byte counts.
 */
#include "transfer/errors/transfer_errors.h"

#include <cstdio>

#include "transfer/installer/code_page.h"
#include "transfer/installer/installer_file.h"
#include "transfer/errors/system_error_text.h"

namespace {

std::string FileMessageWith(const std::string& path, const std::string& reason) {
  return "ファイル " + path + " は開けません。 " + reason + " ";
}

// The system text is trimmed first because FileMessageWith adds its own blank after the reason.
std::string FileMessage(const std::string& path, int systemCode) {
  return FileMessageWith(path, TrimSystemText(SystemErrorText(systemCode)));
}

std::string FileReason(EInstallerFile::Kind kind) {
  switch (kind) {
    case EInstallerFile::Kind::NotRegularFile:
      return "Not a regular file";
    case EInstallerFile::Kind::TooLarge:
      // The shift turns bytes into MiB: 64 << 20 bytes reads as 64.
      return "Larger than " + std::to_string(kInstallerSizeLimit >> 20) +
             " MiB, too large for an installer";
    case EInstallerFile::Kind::OutOfMemory:
      return "Not enough memory to load it";
    case EInstallerFile::Kind::System:
      // System has its text from the error code, through the other constructor; given as a bare
      // Kind it gets the general wording below.
      break;
  }
  return "Cannot be read";
}

std::string TextMessage(EInstallerText::Kind kind, const std::string& path, std::size_t line,
                        char32_t character) {
  if (kind == EInstallerText::Kind::InvalidUtf8)
    return "The file " + path + " is marked as UTF-8 but is not valid UTF-8 text; nothing was sent";
  // At least four hex digits, as in 20AC or 1F600; a 32-bit value has at most eight, so 12 chars
  // hold it with its NUL.
  char code[12];
  std::snprintf(code, sizeof code, "%04lX", static_cast<unsigned long>(character));
  return "Line " + std::to_string(line) + " of " + path + " holds the character U+" + code +
         ", which the 8-bit code page cannot carry; nothing was sent";
}

std::string BytesNotKeptMessage(const std::string& path, std::size_t line, std::size_t byte) {
  return "Line " + std::to_string(line) + " of " + path + " holds bytes that " + CodePageName() +
         " does not give back as stored, from byte " + std::to_string(byte) +
         " of the line on; nothing was sent";
}

std::string ShortWriteMessage(EShortWrite::Part part, std::size_t line, std::size_t lineCount,
                              std::size_t sent, std::size_t total) {
  constexpr const char* kConsequence = ", so the device holds an incomplete program";
  // One byte either went or did not: a count of it would tell the user nothing.
  if (part == EShortWrite::Part::EndOfFile)
    return std::string("The write of the end-of-file byte 0x1A timed out: it was not sent") +
           kConsequence;
  // A line end with a line number closes that line, stopped part-way in this transfer.
  const std::string what = part == EShortWrite::Part::Line
                               ? "line " + std::to_string(line) + " of " + std::to_string(lineCount)
                           : line > 0
                               ? "the line end that closes line " + std::to_string(line) + " of " +
                                     std::to_string(lineCount) + ", stopped part-way"
                               : "the line end that closes the line cut off last time";
  return "The write of " + what + " timed out: only " + std::to_string(sent) + " of its " +
         std::to_string(total) + " bytes went out" + kConsequence;
}

// Takes unsigned char: as a signed char, the bytes of UTF-8 multi-byte characters would be
// negative, pass as <= 0x20 and be cut off.
bool Trimmable(unsigned char c) { return c <= 0x20 || c == 0x7F || c == '.'; }

}  // namespace

// Strips from the end only: "Access is denied.\r\n" loses LF, CR and the period, while periods
// inside the text stay.
std::string TrimSystemText(std::string text) {
  while (!text.empty() && Trimmable(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

// The base is initialised before the members, so FileMessage reads fullPath before it is moved
// into path_.
EInstallerFile::EInstallerFile(std::string fullPath, int systemCode)
    : std::runtime_error(FileMessage(fullPath, systemCode)),
      path_(std::move(fullPath)),
      systemCode_(systemCode),
      kind_(Kind::System) {}

EInstallerFile::EInstallerFile(std::string fullPath, Kind kind)
    : std::runtime_error(FileMessageWith(fullPath, FileReason(kind))),
      path_(std::move(fullPath)),
      systemCode_(0),
      kind_(kind) {}

EInstallerText::EInstallerText(Kind kind, const std::string& path, std::size_t line,
                               char32_t character)
    : EInstallerText(kind, line, TextMessage(kind, path, line, character)) {}

// A factory, since the public constructor takes a character and has no place for a byte position.
EInstallerText EInstallerText::BytesNotKept(const std::string& path, std::size_t line,
                                            std::size_t byte) {
  return EInstallerText(Kind::BytesNotKept, line, BytesNotKeptMessage(path, line, byte));
}

// Both other ways of making this error end here with the message already worded; path, character
// and byte survive only in that text.
EInstallerText::EInstallerText(Kind kind, std::size_t line, const std::string& message)
    : std::runtime_error(message), kind_(kind), line_(line) {}

EShortWrite::EShortWrite(Part part, std::size_t line, std::size_t lineCount, std::size_t sent,
                         std::size_t total)
    : std::runtime_error(ShortWriteMessage(part, line, lineCount, sent, total)),
      part_(part),
      line_(line),
      sent_(sent),
      total_(total) {}
