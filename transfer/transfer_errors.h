// Errors of the installer transfer that are not the port's own (those are EComPort).
// Every message is UTF-8 and ready for the error box.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

// The installer file cannot be opened or read (missing, no permission, a directory, ...).
// Message: "ファイル <full path> は開けません。 <system text> "; the trailing blank keeps the
// error box from adding a full stop.
class EInstallerFile : public std::runtime_error {
 public:
  EInstallerFile(std::string fullPath, int systemCode);
  const std::string& Path() const { return path_; }
  int SystemCode() const { return systemCode_; }

 private:
  std::string path_;
  int systemCode_;
};

// The installer's text cannot be sent as it stands: the file claims UTF-8 by its mark but is not
// valid UTF-8, or a line holds a character that the 8-bit code page of the line cannot carry.
// Raised before anything is sent.
class EInstallerText : public std::runtime_error {
 public:
  enum class Kind { InvalidUtf8, Unencodable };
  // line: 1-based number of the offending line; 0 for InvalidUtf8.
  EInstallerText(Kind kind, const std::string& path, std::size_t line = 0, char16_t unit = 0);
  Kind What() const { return kind_; }
  std::size_t Line() const { return line_; }

 private:
  Kind kind_;
  std::size_t line_;
};

// A write ended at its time-out before all its bytes had gone out (the device held the line off,
// for instance with XOFF). The port is left open, as after any failed write.
class EShortWrite : public std::runtime_error {
 public:
  // line: 1-based number of the line being written; 0 for the closing end-of-file byte.
  EShortWrite(std::size_t line, std::size_t lineCount, std::size_t sent, std::size_t total);
  std::size_t Line() const { return line_; }
  std::size_t Sent() const { return sent_; }
  std::size_t Total() const { return total_; }

 private:
  std::size_t line_;
  std::size_t sent_;
  std::size_t total_;
};

// The system's text for an error with trailing blanks, control characters and periods removed,
// so that it sits inside a sentence of our own.
std::string TrimSystemText(std::string text);
