/*
 * Builds numbered BASIC lines in steps of ten and joins them with the line ends of a file or of
 * the wire.
 */
#include "numbered_program.h"

std::vector<std::string> NumberedProgram(int lines) {
  std::vector<std::string> program;
  for (int i = 1; i <= lines; ++i)
    program.push_back(std::to_string(i * 10) + " PRINT \"LINE " + std::to_string(i) +
                      " OF THE PROGRAM\"");
  return program;
}

std::string FileOf(const std::vector<std::string>& program) {
  std::string file;
  for (const std::string& line : program) file += line + "\n";
  return file;
}

Installer Lines(int count, const std::string& filler) {
  Installer in;
  for (int i = 1; i <= count; ++i) {
    const std::string line = std::to_string(i * 10) + " PRINT " + std::to_string(i) + filler;
    // Lines(2, "X") gives "10 PRINT 1X\n20 PRINT 2X\n" here and the same lines ended by CR LF in
    // wire.
    in.file += line + "\n";
    in.wire += line + "\r\n";
  }
  in.lines = static_cast<std::size_t>(count);
  return in;
}
