// BASIC programs of numbered lines for the tests that send one: the text a file holds (LF a
// line) and what the wire carries (CR LF a line).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// "10 PRINT \"LINE 1 OF THE PROGRAM\"" and so on, without line ends: long enough that a busy
// device drops a good part.
std::vector<std::string> NumberedProgram(int lines);
// The lines as a file holds them: each followed by LF.
std::string FileOf(const std::vector<std::string>& program);

// Lines "10 PRINT 1" ... (each with `filler` after it) as the file holds them and as the wire
// carries them.
struct Installer {
  std::string file, wire;
  std::size_t lines = 0;
};
Installer Lines(int count, const std::string& filler = "");
