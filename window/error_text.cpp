/*
 * Appends a full stop when the last code unit is above 0x2E: "Failed" gains one, "Failed!" does
 * not.
 */
#include "window/error_text.h"

std::u16string ErrorBoxText(std::u16string_view message) {
  std::u16string text(message);
  if (!text.empty() && text.back() > u'.') text.push_back(u'.');
  return text;
}

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  // Unsigned, so a closing UTF-8 byte of 0x80 or more counts as above.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text.push_back('.');
  return text;
}
