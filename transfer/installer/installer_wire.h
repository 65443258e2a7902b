// The installer as it goes on the wire: every line in the 8-bit code page (a line of an 8-bit
// file as it is stored), each followed by CR LF, held in one buffer. Built whole before the first
// byte is sent, so that a line that cannot be sent as it stands stops the transfer while the
// device has received nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class InstallerWire {
 public:
  InstallerWire() = default;
  // From decoded text. Throws EInstallerText (Unencodable, naming the line and path) for a
  // character the code page cannot carry.
  InstallerWire(std::u16string_view text, const std::string& path);

  std::size_t LineCount() const { return lineCount_; }
  std::size_t ByteCount() const { return bytes_.size(); }
  // Frees the buffer; the wire is then empty.
  void Release();

  // Walks the lines in file order; each view is one line's bytes with its CR LF.
  class Cursor {
   public:
    explicit Cursor(std::string_view rest) : rest_(rest) {}
    bool Next(std::string_view& line);

   private:
    std::string_view rest_;
  };
  Cursor Lines() const { return Cursor(bytes_); }

  // Appends one decoded line. Used while building.
  void Add(std::u16string_view line, const std::string& path);
  // Appends one line of an 8-bit file as its stored bytes. Throws EInstallerText (BytesNotKept,
  // naming the line, the path and the first byte that would change) when the code page does not
  // give those bytes back as stored: the text the code page reads is not what the file holds.
  void AddStored(std::string_view line, const std::string& path);
  void Reserve(std::size_t bytes) { bytes_.reserve(bytes); }

 private:
  std::string bytes_;
  std::string encoded_;  // scratch for one line
  std::size_t lineCount_ = 0;
};

// The wire for a whole file content: the same as decoding it whole, cutting the text into lines
// and encoding those (what the tests' oracle does), but an 8-bit or UTF-8 file is cut into lines
// before decoding, one line at a time, so that the decoded text of the whole file is never held;
// and a line of an 8-bit file goes out as its stored bytes, or is refused where the code page does
// not give them back. Throws EInstallerText.
InstallerWire BuildInstallerWire(std::string_view content, const std::string& path);

// Reads the named installer file and builds its wire. Throws EInstallerFile (also when memory
// runs out on the way) or EInstallerText.
InstallerWire LoadInstallerWire(const std::string& name);
