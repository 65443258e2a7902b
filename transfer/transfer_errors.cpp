/*
 * Builds the texts of the transfer's exceptions. Each constructor hands its arguments to a message
 * function, gives the finished string to std::runtime_error and keeps some of the values for its
 * accessors. TrimSystemText strips the ending of the system's text, so that FileMessage can close
 * the sentence its own way.
 */
#include "transfer/transfer_errors.h"

#include <cstdio>

#include "transfer/system_error_text.h"

namespace {

std::string FileMessage(const std::string& path, int systemCode) {
  return "ファイル " + path + " は開けません。 " + TrimSystemText(SystemErrorText(systemCode)) + " ";
}

std::string TextMessage(EInstallerText::Kind kind, const std::string& path, std::size_t line,
                        char16_t unit) {
  if (kind == EInstallerText::Kind::InvalidUtf8)
    return "The file " + path + " is marked as UTF-8 but is not valid UTF-8 text; nothing was sent";
  char code[8];
  // A char16_t is at most FFFF, so four digits and the terminator fit in the buffer; 0xE9 becomes
  // "00E9".
  std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(unit));
  return "Line " + std::to_string(line) + " of " + path + " holds the character U+" + code +
         ", which the 8-bit code page cannot carry; nothing was sent";
}

std::string ShortWriteMessage(std::size_t line, std::size_t lineCount, std::size_t sent,
                              std::size_t total) {
  const std::string what = line == 0 ? std::string("the end-of-file byte")
                                     : "line " + std::to_string(line) + " of " +
                                           std::to_string(lineCount);
  return "The write of " + what + " timed out: only " + std::to_string(sent) + " of its " +
         std::to_string(total) + " bytes went out, so the device holds an incomplete program";
}

// Taken as unsigned, the bytes of a multi-byte UTF-8 character are all 0x80 or more and are never
// trimmed. "Denied." followed by CR LF ends as "Denied".
bool Trimmable(unsigned char c) { return c <= 0x20 || c == 0x7F || c == '.'; }

}  // namespace

std::string TrimSystemText(std::string text) {
  while (!text.empty() && Trimmable(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

// The base is initialised before the members, so the message is built from fullPath before path_
// takes it by move.
EInstallerFile::EInstallerFile(std::string fullPath, int systemCode)
    : std::runtime_error(FileMessage(fullPath, systemCode)),
      path_(std::move(fullPath)),
      systemCode_(systemCode) {}

EInstallerText::EInstallerText(Kind kind, const std::string& path, std::size_t line, char16_t unit)
    : std::runtime_error(TextMessage(kind, path, line, unit)), kind_(kind), line_(line) {}

EShortWrite::EShortWrite(std::size_t line, std::size_t lineCount, std::size_t sent,
                         std::size_t total)
    : std::runtime_error(ShortWriteMessage(line, lineCount, sent, total)),
      line_(line),
      sent_(sent),
      total_(total) {}
