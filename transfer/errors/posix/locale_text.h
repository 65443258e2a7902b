// Text the C library gives in the locale's own encoding (strerror's messages), as UTF-8.
#pragma once

#include <string>
#include <string_view>

// text in the character set codeset (as nl_langinfo(CODESET) names it) converted to UTF-8. Text
// that is plain ASCII, already UTF-8, or cannot be converted comes back as it is.
std::string LocaleTextToUtf8(std::string_view text, const char* codeset);
