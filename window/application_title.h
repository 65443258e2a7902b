// The application title: the caption of every message box, formed once from the program file.
#pragma once

#include <string>
#include <string_view>

// The file name after the last path separator (backslash, or slash as well), cut at its first
// full stop, every character after the first in lower case: C:\Tools\SEND.TOOL.EXE gives "Send".
std::u16string ApplicationTitle(std::u16string_view programFilePath);
// The same rule on UTF-8 text.
std::string ApplicationTitle(std::string_view programFilePath);
