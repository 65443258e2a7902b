// The text of the error box: the error's message, with a full stop after a last character whose
// code is above that of the full stop (a letter, a digit, a colon, any character beyond ASCII).
#pragma once

#include <exception>
#include <string>
#include <string_view>

std::u16string ErrorBoxText(std::u16string_view message);
// The same rule on UTF-8 text: a character beyond ASCII ends in a byte above 0x7F.
std::string ErrorBoxText(std::string_view message);

// What every program says of an error, in a box or on standard error: the error's own words,
// except for running out of memory, whose library text ("std::bad_alloc") would not tell the
// user what failed, ended as ErrorBoxText ends a message.
std::string ErrorText(const std::exception& error);
