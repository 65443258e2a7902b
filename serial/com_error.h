// Errors of port operations.
#pragma once

#include <stdexcept>
#include <string>

// The failure numbers that EComPort::Code() carries.
enum ComErrorCode {
  ceOpen = 1,
  ceWrite = 2,
  ceRead = 3,
  cePurge = 5,
  ceLineState = 7,
  ceTimeouts = 8,
  ceQueueSizes = 9,
  ceModemStatus = 11,
  ceWaitEvents = 12,
  cePortNotOpen = 24,
};

// The fixed text of a failure number ("Unable to open com port" for 1, ...).
std::string ComErrorText(int code);
// The text, then ": " and the detail when there is one, then " (Error: %d)" when the system
// reported a code other than 0 or -1, and for an opening the platform's word on that code where
// the number alone would not tell the user what happened.
std::string ComErrorMessage(int code, int systemCode, const std::string& detail = {});

// What an opening's system code means and how to get past it, or empty (most codes); one per
// platform (posix/, win32/).
std::string OpenFailureHint(int systemCode);

class EComPort : public std::runtime_error {
 public:
  // systemCode -1: the failure carries no system error code.
  // detail: what failed, in words, where the code cannot say it (a setting a port server refused).
  EComPort(int code, int systemCode = -1, const std::string& detail = {});
  int Code() const { return code_; }
  int WinCode() const { return winCode_; }

 private:
  int code_;
  int winCode_;
};
