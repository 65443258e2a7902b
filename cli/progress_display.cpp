/*
 * Fits UTF-8 lines to a terminal and redraws them in place. FitToTerminal limits the number of
 * lines and cuts each by columns, walking whole characters; Draw then moves back over the previous
 * drawing. Draw remembers only how many lines it wrote, so a wrapped line, or other output between
 * two drawings, would put the cursor on the wrong row.
 */
#include "cli/progress_display.h"

#include <algorithm>

namespace {

// The length of the UTF-8 sequence that starts with this byte (1 for a stray byte).
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

char32_t CodePoint(std::string_view text, std::size_t at, std::size_t length) {
  if (length == 1) return static_cast<unsigned char>(text[at]);
  // The shift leaves the lead byte's own bits: for length 3 the mask is 0x0F, so E4 B8 AD gives
  // 0x4, then 0x138, then 0x4E2D.
  char32_t c = static_cast<unsigned char>(text[at]) & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i)
    c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return c;
}

bool Wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) ||
         (c >= 0x20000 && c <= 0x3FFFD);
}

// Walks the characters, calling step(start, length, columns) until it returns false.
template <class Step>
void ForEachCharacter(std::string_view text, Step step) {
  for (std::size_t at = 0; at < text.size();) {
    // Capped at the bytes left, so a sequence cut off by the end of the text is not read past it.
    const std::size_t length =
        std::min(SequenceLength(static_cast<unsigned char>(text[at])), text.size() - at);
    if (!step(at, length, Wide(CodePoint(text, at, length)) ? 2u : 1u)) return;
    at += length;
  }
}

}  // namespace

std::size_t DisplayWidth(std::string_view text) {
  std::size_t width = 0;
  ForEachCharacter(text, [&](std::size_t, std::size_t, std::size_t columns) {
    width += columns;
    return true;
  });
  return width;
}

std::string CutToWidth(std::string_view text, std::size_t columns) {
  std::size_t width = 0, end = 0;
  ForEachCharacter(text, [&](std::size_t at, std::size_t length, std::size_t w) {
    // A wide character is not split: with 5 columns, two wide ones take 4 and a third is dropped,
    // leaving one column empty.
    if (width + w > columns) return false;
    width += w;
    end = at + length;
    return true;
  });
  return std::string(text.substr(0, end));
}

std::vector<std::string> FitToTerminal(const std::vector<std::string>& lines, TerminalSize size,
                                       const std::function<std::string(std::size_t)>& summary) {
  // Raised to 2 before the subtraction, so even a reported size of 0 leaves one column, and below
  // one row.
  const std::size_t columns = static_cast<std::size_t>(std::max(size.columns, 2) - 1);
  const std::size_t room = static_cast<std::size_t>(std::max(size.rows, 2) - 1);
  std::vector<std::string> fitted;
  // The summary costs a row: with 24 rows room is 23, so 23 lines all show, but of 24 only 22 do,
  // and summary(22) takes the last row.
  const std::size_t shown = lines.size() <= room ? lines.size() : room - 1;
  for (std::size_t i = 0; i < shown; ++i) fitted.push_back(CutToWidth(lines[i], columns));
  if (shown < lines.size()) fitted.push_back(CutToWidth(summary(shown), columns));
  return fitted;
}

void ProgressDisplay::Draw(const std::vector<std::string>& lines) {
  std::string text;
  // Left out for the first drawing, since terminals take a count of 0 as 1 and would move up onto
  // earlier output.
  if (drawn_ > 0) text += "\x1b[" + std::to_string(drawn_) + "A";           // cursor up
  for (const std::string& line : lines) text += "\r\x1b[2K" + line + "\n";  // clear, rewrite
  if (lines.size() < drawn_) text += "\x1b[J";  // the lines left over from a longer drawing
  terminal_ << text << std::flush;
  drawn_ = lines.size();
}
