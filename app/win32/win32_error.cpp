/*
 * Builds and throws errors that read like "GetMessage failed (Error: 5)", keeping the code
 * separately.
 */
#include "app/win32/win32_error.h"

#include "serial/win32/win32_api.h"

Win32Error::Win32Error(const std::string& what, unsigned long code)
    : std::runtime_error(what + " failed (Error: " + std::to_string(code) + ")"), code_(code) {}

void ThrowLastError(const char* what) { throw Win32Error(what, GetLastError()); }
