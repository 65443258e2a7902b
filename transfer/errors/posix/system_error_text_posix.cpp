#include "transfer/errors/system_error_text.h"

#include <langinfo.h>

#include <cstring>

#include "transfer/errors/posix/locale_text.h"

namespace {

// strerror_r comes in two flavours: the XSI one returns a status and fills the buffer, the GNU
// one returns the text, which need not be in the buffer.
[[maybe_unused]] std::string TextOf(int status, const char* buffer, int code) {
  if (status != 0) return "Unknown error " + std::to_string(code);
  return buffer;
}
[[maybe_unused]] std::string TextOf(const char* text, const char*, int) { return text; }

}  // namespace

std::string SystemErrorText(int code) {
  char buffer[256] = {};
  // The message comes in the locale's character set (EUC-JP in ja_JP.eucJP, say); every text of
  // ours is UTF-8.
  return LocaleTextToUtf8(TextOf(strerror_r(code, buffer, sizeof buffer), buffer, code),
                          nl_langinfo(CODESET));
}
