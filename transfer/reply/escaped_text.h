// The C-style escapes of a prompt typed on a command line (\r, \n, \xNN, \\), and the other way:
// bytes from a device shown as printable text in a message.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The bytes that `text` stands for; nullopt, with `problem` saying why, when an escape is not one
// of \r, \n, \\, \xNN (two hexadecimal digits) or the text ends in a lone backslash.
std::optional<std::string> UnescapeText(std::string_view text, std::string& problem);

// Printable ASCII as it is (a backslash doubled), CR and LF as \r and \n, every other byte as
// \xNN (upper-case digits): what a device sent, safe to put in a message or a terminal.
std::string EscapeForDisplay(std::string_view bytes);
