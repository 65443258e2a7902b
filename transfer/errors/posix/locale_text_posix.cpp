/*
 * Converts text from the locale's character set to UTF-8 through iconv, whose descriptor a small
 * owner class closes on every way out. Whatever needs no conversion is returned before a
 * descriptor is opened, and each failure falls back to the text as given, so a caller gets no
 * error signal.
 */
#include "transfer/errors/posix/locale_text.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>

namespace {

class Converter {
 public:
  explicit Converter(const char* from) : cd_(iconv_open("UTF-8", from)) {}
  ~Converter() {
    if (Valid()) iconv_close(cd_);
  }
  // A copy would close the same descriptor a second time.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return cd_; }

 private:
  iconv_t cd_;
};

bool Ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string LocaleTextToUtf8(std::string_view text, const char* codeset) {
  if (Ascii(text) || codeset == nullptr || std::strcmp(codeset, "UTF-8") == 0)
    return std::string(text);
  const Converter converter(codeset);
  if (!converter.Valid()) return std::string(text);
  // iconv takes a pointer to non-const characters and moves it along, hence a copy of its own.
  std::string in(text);
  // Four UTF-8 bytes at most for each byte of any multibyte set the C library uses.
  std::string out(in.size() * 4 + 4, '\0');
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  // Also discards a partial result: one invalid sequence returns the whole original.
  if (iconv(converter.Get(), &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
    return std::string(text);
  // outLeft is what iconv left unused; cutting it off removes the zero padding.
  out.resize(out.size() - outLeft);
  return out;
}
