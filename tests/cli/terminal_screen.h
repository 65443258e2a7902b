// A terminal as the progress display sees it: a grid of rows and columns that takes the bytes
// written to it (printable ASCII, CR, LF, the cursor-up, clear-line and clear-below sequences)
// and wraps at the last column as xterm does. Rows scrolled off the top are kept, so a test sees
// every stale copy a drawing left behind.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

class TerminalScreen {
 public:
  TerminalScreen(int columns, int rows) : columns_(columns), rows_(rows), screen_(rows) {}

  void Feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < bytes.size() && (bytes[end] >= '0' && bytes[end] <= '9')) ++end;
        if (end == bytes.size()) return;
        const int n = end > i + 2 ? std::stoi(std::string(bytes.substr(i + 2, end - i - 2))) : 0;
        Control(bytes[end], n);
        i = end;
      } else if (c == '\r') {
        column_ = 0;
      } else if (c == '\n') {
        LineFeed();
      } else {
        Put(c);
      }
    }
  }

  // The rows on screen, trailing blanks dropped.
  std::vector<std::string> Screen() const {
    std::vector<std::string> rows;
    for (const std::string& row : screen_) rows.push_back(Trimmed(row));
    return rows;
  }
  // The rows that scrolled off the top, oldest first.
  const std::vector<std::string>& ScrolledOff() const { return scrolledOff_; }

 private:
  static std::string Trimmed(std::string row) {
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
  }
  void Control(char command, int n) {
    if (command == 'A') row_ = std::max(0, row_ - std::max(n, 1));
    if (command == 'K' && n == 2) screen_[row_].clear();
    if (command == 'J') {
      screen_[row_].resize(std::min<std::size_t>(screen_[row_].size(), column_));
      for (int r = row_ + 1; r < rows_; ++r) screen_[r].clear();
    }
    wrapPending_ = false;
  }
  void LineFeed() {
    wrapPending_ = false;
    if (row_ + 1 < rows_) {
      ++row_;
      return;
    }
    scrolledOff_.push_back(Trimmed(screen_.front()));
    screen_.erase(screen_.begin());
    screen_.emplace_back();
  }
  void Put(char c) {
    if (wrapPending_) {
      column_ = 0;
      LineFeed();
    }
    std::string& row = screen_[row_];
    if (row.size() < static_cast<std::size_t>(column_ + 1)) row.resize(column_ + 1, ' ');
    row[column_] = c;
    if (column_ + 1 == columns_)
      wrapPending_ = true;
    else
      ++column_;
  }

  int columns_, rows_;
  int row_ = 0, column_ = 0;
  bool wrapPending_ = false;
  std::vector<std::string> screen_;
  std::vector<std::string> scrolledOff_;
};
