/*
 * Does the arithmetic and formatting behind a running port's line and the final table.
 * BitsPerCharacter feeds TimeLeft through PaceOfWire; its result and the elapsed time become clock
 * text in ProgressLine. ResultTable works apart from these, on finished results.
 */
#include "cli/progress_line.h"

#include <algorithm>
#include <array>
#include <cstdio>

double BitsPerCharacter(TDataBits dataBits, TParityBits parity, TStopBits stopBits) {
  // With 8 data bits, no parity and one stop bit the sum is 10; with 7, a parity bit and two stop
  // bits it is 11.
  const double stop = stopBits == sbOneStopBit ? 1.0 : stopBits == sbOne5StopBits ? 1.5 : 2.0;
  return 1.0 + DataBitCount(dataBits) + (parity == prNone ? 0 : 1) + stop;
}

std::chrono::milliseconds TimeLeft(const TransferProgress& tally, const PaceOfWire& pace) {
  // The min keeps the unsigned subtraction from wrapping round to a huge count should more be
  // reported sent than the total.
  const std::size_t lines = tally.lines - std::min(tally.linesSent, tally.lines);
  const std::size_t bytes = tally.bytes - std::min(tally.bytesSent, tally.bytes) + 1;  // + 0x1A
  // Without a positive baud only the delays count, and nothing is divided by zero.
  const double wireMsPerByte = pace.baud > 0 ? pace.bitsPerCharacter * 1000.0 / pace.baud : 0.0;
  // For example, 10 lines left at 100 ms each, and 960 bytes left at 9600 baud, 10 bits a
  // character and no char delay: 1000 ms of pauses plus 960 × 1.0417 ms on the wire, about 2000
  // ms.
  const double ms =
      static_cast<double>(lines) * static_cast<double>(pace.lineDelay.count()) +
      static_cast<double>(bytes) * (static_cast<double>(pace.charDelay.count()) + wireMsPerByte);
  // The added half rounds to the nearest millisecond, as the cast alone would cut the fraction
  // off.
  return std::chrono::milliseconds(static_cast<long long>(ms + 0.5));
}

std::string ClockText(std::chrono::milliseconds time) {
  // Negative times show as 0:00; 65999 ms becomes 65 s, shown as 1:05.
  const long long total = std::max<long long>(0, time.count() / 1000);
  char text[32];
  if (total >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                  total % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
  return text;
}

std::string ByteText(std::size_t bytes) {
  char text[32];
  if (bytes < 1000)
    std::snprintf(text, sizeof text, "%zu B", bytes);
  else if (bytes < 1000 * 1000)
    std::snprintf(text, sizeof text, "%.1f kB", static_cast<double>(bytes) / 1e3);
  else
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

std::string ProgressLine(const std::string& port, const TransferProgress& tally,
                         std::chrono::milliseconds elapsed, std::chrono::milliseconds left) {
  // An empty file is all done once its 0x1A is out; until then it stands at 0 %.
  const unsigned percent =
      tally.bytes == 0 ? 0
                       : static_cast<unsigned>(100.0 * static_cast<double>(tally.bytesSent) /
                                               static_cast<double>(tally.bytes));
  // The percentage is cut, not rounded: 999 of 1000 bytes shows 99%. Its fixed width of three
  // keeps the text after it from shifting as it grows.
  char counts[96];
  std::snprintf(counts, sizeof counts, "line %zu/%zu %3u%%", tally.linesSent, tally.lines, percent);
  return port + "  " + counts + "  " + ByteText(tally.bytesSent) + "/" + ByteText(tally.bytes) +
         "  " + ClockText(elapsed) + " elapsed  " + ClockText(left) + " left";
}

std::string ResultTable(const std::vector<PortResult>& results) {
  using Row = std::array<std::string, 4>;
  // The headings are a row like the others, so they count towards the column widths and get the
  // same padding.
  std::vector<Row> rows{{"PORT", "RESULT", "LINES", "TIME"}};
  for (const PortResult& r : results) {
    char time[32];
    std::snprintf(time, sizeof time, "%.1f s", static_cast<double>(r.elapsed.count()) / 1000.0);
    rows.push_back({r.port, std::string(ResultWord(r.status)),
                    std::to_string(r.linesSent) + "/" + std::to_string(r.lines), time});
  }
  std::array<std::size_t, 4> width{};
  for (const Row& row : rows)
    for (std::size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
  std::string table;
  for (const Row& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      // Counts and times line up on the right, names and words on the left.
      const std::string pad(width[c] - row[c].size(), ' ');
      // In a LINES column six wide, 5/5 gets three spaces in front; a port name gets its spaces
      // behind.
      line += c >= 2 ? pad + row[c] : row[c] + pad;
      if (c + 1 < row.size()) line += "  ";
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    table += line + "\n";
  }
  return table;
}
