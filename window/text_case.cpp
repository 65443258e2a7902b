#include "window/text_case.h"

#include <algorithm>
#include <iterator>

#include "text/utf16.h"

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
  const auto after =
      std::upper_bound(std::begin(kLowerRuns), std::end(kLowerRuns), codePoint,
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
    const std::size_t units = CharacterUnits(text, i);
    if (units == 1 && IsSurrogate(text[i]))
      lowered.push_back(text[i]);  // a lone half is kept
    else
      AppendUtf16(lowered, ToLowerCase(CodePointAt(text, i)));
    i += units - 1;
  }
  return lowered;
}
