// veskasend-cli's entry point on Windows. The char** that main receives is in the ANSI code page,
// which holds few of the names a file can have (VESKÄ.BAS under 932, インストーラ.BAS under
// 1252), and the program's file and port names are UTF-8: the command line is taken in UTF-16
// as the user gave it and converted here, once.
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "text/utf8.h"

// cli/main.cpp's main, which the build renames on Windows.
int VeskaCliMain(int argc, char** argv);

int wmain(int argc, wchar_t** argv) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i)
    arguments.push_back(Utf8FromUtf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(argv[i]), std::wcslen(argv[i]))));
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return VeskaCliMain(argc, pointers.data());
}
