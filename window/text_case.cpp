#include "window/text_case.h"

#include <algorithm>
#include <iterator>

namespace {

struct LowerRun {
  char32_t first;
  char32_t last;
  int delta;
  char32_t stride;
};

constexpr LowerRun kLowerRuns[] = {
#include "window/lower_case_table.inc"
};

}  // namespace

char32_t ToLowerCase(char32_t codePoint) {
  // The last run that starts at or before the code point is the only one that can hold it.
  const auto after = std::upper_bound(std::begin(kLowerRuns), std::end(kLowerRuns), codePoint,
                                      [](char32_t cp, const LowerRun& run) { return cp < run.first; });
  if (after == std::begin(kLowerRuns)) return codePoint;
  const LowerRun& run = *std::prev(after);
  if (codePoint > run.last || (codePoint - run.first) % run.stride != 0) return codePoint;
  return static_cast<char32_t>(static_cast<int>(codePoint) + run.delta);
}

std::u16string ToLowerCase(std::u16string_view text) {
  std::u16string lowered;
  lowered.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    const bool pair = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                      text[i + 1] <= 0xDFFF;
    if (!pair) {
      const bool lone = unit >= 0xD800 && unit <= 0xDFFF;
      lowered.push_back(lone ? unit : static_cast<char16_t>(ToLowerCase(unit)));
      continue;
    }
    const char32_t cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    const char32_t lower = ToLowerCase(cp) - 0x10000;
    lowered.push_back(static_cast<char16_t>(0xD800 + (lower >> 10)));
    lowered.push_back(static_cast<char16_t>(0xDC00 + (lower & 0x3FF)));
    ++i;
  }
  return lowered;
}
