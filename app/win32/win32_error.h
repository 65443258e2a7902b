// A failed Windows call, raised as an error: what failed and the system's code.
#pragma once

#include <stdexcept>
#include <string>

class Win32Error : public std::runtime_error {
 public:
  Win32Error(const std::string& what, unsigned long code);
  unsigned long Code() const { return code_; }

 private:
  unsigned long code_;
};

// Raises a Win32Error for `what` with the calling thread's last error code.
[[noreturn]] void ThrowLastError(const char* what);
