// The updating lines on a terminal: each drawing replaces the one before, one line per port.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

class ProgressDisplay {
 public:
  explicit ProgressDisplay(std::ostream& terminal) : terminal_(terminal) {}
  // Moves up over the lines drawn last, clears and rewrites each; ends below the last line.
  void Draw(const std::vector<std::string>& lines);

 private:
  std::ostream& terminal_;
  std::size_t drawn_ = 0;
};
