// The tests' plain reading of an installer: the whole content decoded at once, then cut into
// lines. The program never holds a whole decoded file (BuildInstallerWire cuts first); its
// results are checked against this.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The whole file content as text, mark dropped. Throws EInstallerText (InvalidUtf8, naming path)
// when a UTF-8 mark is followed by invalid UTF-8.
std::u16string DecodeInstallerText(std::string_view bytes, const std::string& path);

// The lines of text as views into it.
std::vector<std::u16string_view> SplitLines(std::u16string_view text);
