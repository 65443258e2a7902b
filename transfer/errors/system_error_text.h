// The operating system's own text for an error code (errno, GetLastError), in UTF-8.
#pragma once

#include <string>

std::string SystemErrorText(int code);
