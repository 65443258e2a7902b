#include "cli/progress_display.h"

void ProgressDisplay::Draw(const std::vector<std::string>& lines) {
  std::string text;
  if (drawn_ > 0) text += "\x1b[" + std::to_string(drawn_) + "A";  // cursor up
  for (const std::string& line : lines) text += "\r\x1b[2K" + line + "\n";  // clear, rewrite
  terminal_ << text << std::flush;
  drawn_ = lines.size();
}
