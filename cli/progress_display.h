// The updating lines on a terminal: each drawing replaces the one before, one line per port,
// fitted to the terminal so that nothing wraps or scrolls away (either would leave stale copies).
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct TerminalSize {
  int columns = 80;
  int rows = 24;
};

// How many columns a UTF-8 text takes: one a character, two for East Asian wide characters.
std::size_t DisplayWidth(std::string_view text);
// The text cut to at most columns, whole characters only.
std::string CutToWidth(std::string_view text, std::size_t columns);

// The lines to draw: each cut to columns - 1 (a line that fills the last column wraps on some
// terminals); at most rows - 1 lines, so that the drawing never scrolls: when there are more,
// the first rows - 2 and then summary(first hidden line) in their place.
std::vector<std::string> FitToTerminal(const std::vector<std::string>& lines, TerminalSize size,
                                       const std::function<std::string(std::size_t)>& summary);

class ProgressDisplay {
 public:
  explicit ProgressDisplay(std::ostream& terminal) : terminal_(terminal) {}
  // Moves up over the lines drawn last, rewrites each and clears what is left below them (a
  // drawing shorter than the last); ends below the last line. The lines must fit the terminal.
  void Draw(const std::vector<std::string>& lines);

 private:
  std::ostream& terminal_;
  std::size_t drawn_ = 0;
};
