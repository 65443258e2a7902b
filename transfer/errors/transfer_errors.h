// Errors of the installer transfer that are not the port's own (those are EComPort).
// Every message is UTF-8 and ready for the error box.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

// The installer file cannot be opened or read (missing, no permission, a directory, ...), or it
// cannot be an installer (a pipe, a device, far too large), or there is not enough memory to
// load it. Message: "ファイル <full path> は開けません。 <reason> ", the reason being the
// system's text for its code or one of our own; the trailing blank keeps the error box from
// adding a full stop.
class EInstallerFile : public std::runtime_error {
 public:
  enum class Kind { System, NotRegularFile, TooLarge, OutOfMemory };
  // Kind::System, with the system's error code.
  EInstallerFile(std::string fullPath, int systemCode);
  // One of our own reasons; SystemCode() is then 0.
  EInstallerFile(std::string fullPath, Kind kind);
  const std::string& Path() const { return path_; }
  int SystemCode() const { return systemCode_; }
  Kind What() const { return kind_; }

 private:
  std::string path_;
  int systemCode_;
  Kind kind_;
};

// The installer's text cannot be sent as it stands: the file claims UTF-8 by its mark but is not
// valid UTF-8, a line holds a character that the 8-bit code page cannot carry, or a line of an
// 8-bit file is not given back as stored by the code page (decoding it and encoding the text
// again changes its bytes, so what the device got would not be what the file holds).
// Raised before anything is sent.
class EInstallerText : public std::runtime_error {
 public:
  enum class Kind { InvalidUtf8, Unencodable, BytesNotKept };
  // line: 1-based number of the offending line, 0 for InvalidUtf8; character: the code point
  // that cannot be carried, for Unencodable.
  EInstallerText(Kind kind, const std::string& path, std::size_t line = 0, char32_t character = 0);
  // Kind::BytesNotKept; byte: 1-based position in the line of the first byte that would change.
  static EInstallerText BytesNotKept(const std::string& path, std::size_t line, std::size_t byte);
  Kind What() const { return kind_; }
  std::size_t Line() const { return line_; }

 private:
  EInstallerText(Kind kind, std::size_t line, const std::string& message);
  Kind kind_;
  std::size_t line_;
};

// A write ended at its time-out before all its bytes had gone out (the device held the line off,
// for instance with XOFF). The port is left open, as after any failed write.
class EShortWrite : public std::runtime_error {
 public:
  // What was being written: a line of the file, the closing end-of-file byte, or the line end
  // that first closes a line the previous transfer left cut off on the device.
  enum class Part { Line, EndOfFile, LineEnd };
  // line: 1-based number of the line being written, for Part::Line, and for Part::LineEnd when
  // it closes a line this transfer stopped part-way; 0 otherwise.
  EShortWrite(Part part, std::size_t line, std::size_t lineCount, std::size_t sent,
              std::size_t total);
  Part What() const { return part_; }
  std::size_t Line() const { return line_; }
  std::size_t Sent() const { return sent_; }
  std::size_t Total() const { return total_; }

 private:
  Part part_;
  std::size_t line_;
  std::size_t sent_;
  std::size_t total_;
};

// The system's text for an error with trailing blanks, control characters and periods removed,
// so that it sits inside a sentence of our own.
std::string TrimSystemText(std::string text);
