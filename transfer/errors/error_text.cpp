/*
 * Prepares error messages for display: closes them with a full stop where the last character calls
 * for one, and replaces the library's text for exhausted memory.
 */
#include "transfer/errors/error_text.h"

#include <new>

std::u16string ErrorBoxText(std::u16string_view message) {
  std::u16string text(message);
  // The empty check must come first, as back() needs a character. "failed" gains a stop; "failed!"
  // does not, since '!' is below '.'.
  if (!text.empty() && text.back() > u'.') text.push_back(u'.');
  return text;
}

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  // Where char is signed, a byte above 0x7F would be negative and miss the stop without the cast.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text.push_back('.');
  return text;
}

std::string ErrorText(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error))
    return ErrorBoxText(std::string_view("Not enough memory to carry out the command"));
  return ErrorBoxText(std::string_view(error.what()));
}
