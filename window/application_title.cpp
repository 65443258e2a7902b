/*
 * Cuts the title out of the program path in UTF-16; the UTF-8 overload converts, calls the other
 * and converts back.
 */
#include "window/application_title.h"

#include "text/utf16.h"
#include "text/utf8.h"
#include "window/text_case.h"

std::u16string ApplicationTitle(std::u16string_view programFilePath) {
  const std::size_t lastSeparator = programFilePath.find_last_of(u"\\/");
  std::u16string_view name = lastSeparator == std::u16string_view::npos
                                 ? programFilePath
                                 : programFilePath.substr(lastSeparator + 1);
  // Without a full stop, find gives npos and the whole name stays. A name such as ".tool" becomes
  // empty, and so does the title.
  name = name.substr(0, name.find(u'.'));
  if (name.empty()) return {};
  // The first character keeps its case, a surrogate pair being one character.
  const std::size_t first = CharacterUnits(name, 0);
  return std::u16string(name.substr(0, first)) + ToLowerCase(name.substr(first));
}

std::string ApplicationTitle(std::string_view programFilePath) {
  return Utf8FromUtf16(ApplicationTitle(std::u16string_view(Utf16FromUtf8(programFilePath))));
}
