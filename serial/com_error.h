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
  cePortNotOpen = 24,
};

// The fixed text of a failure number ("Unable to open com port" for 1, ...).
std::string ComErrorText(int code);
// The text, followed by " (Error: %d)" when the system reported a code other than 0 or -1.
std::string ComErrorMessage(int code, int systemCode);

class EComPort : public std::runtime_error {
 public:
  // systemCode -1: the failure carries no system error code.
  EComPort(int code, int systemCode = -1);
  int Code() const { return code_; }
  int WinCode() const { return winCode_; }

 private:
  int code_;
  int winCode_;
};
