/*
 * Turns a failure number and the system's code into the text an EComPort carries as what(), while
 * both numbers stay readable through Code() and WinCode().
 */
#include "serial/com_error.h"

std::string ComErrorText(int code) {
  switch (code) {
    case ceOpen:
      return "Unable to open com port";
    case ceWrite:
      return "WriteFile function failed";
    case ceRead:
      return "ReadFile function failed";
    case cePurge:
      return "PurgeComm function failed";
    case ceLineState:
      return "SetCommState function failed";
    case ceTimeouts:
      return "SetCommTimeouts failed";
    case ceQueueSizes:
      return "SetupComm function failed";
    case ceModemStatus:
      return "GetCommModemStatus function failed";
    case ceWaitEvents:
      return "WaitCommEvent function failed";
    case cePortNotOpen:
      return "Port Not Open";
    default:
      return "Serial port error";
  }
}

std::string ComErrorMessage(int code, int systemCode, const std::string& detail) {
  std::string message = ComErrorText(code);
  if (!detail.empty()) message += ": " + detail;
  // Both 0 and -1 mean no system code to show; ceWrite with 5 gives "WriteFile function failed
  // (Error: 5)".
  if (systemCode != 0 && systemCode != -1)
    message += " (Error: " + std::to_string(systemCode) + ")";
  // Only a failed open is given a hint, and an empty hint leaves no dangling colon.
  if (code == ceOpen)
    if (const std::string hint = OpenFailureHint(systemCode); !hint.empty()) message += ": " + hint;
  return message;
}

EComPort::EComPort(int code, int systemCode, const std::string& detail)
    : std::runtime_error(ComErrorMessage(code, systemCode, detail)),
      code_(code),
      winCode_(systemCode) {}
