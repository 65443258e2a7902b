/*
 * Words the errors for a device that did not answer a line as expected. Missing covers an answer
 * that did not come in time and Differs a wrong echo byte; both pass the finished text to the
 * private constructor. The prompt and the device's bytes go through Quoted first, so control
 * characters show up as escapes.
 */
#include "transfer/reply/device_reply_error.h"

#include "transfer/reply/escaped_text.h"

namespace {

// Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "'" + text + "'".
std::string Quoted(const std::string& bytes) {
  std::string quoted = "'";
  quoted += EscapeForDisplay(bytes);
  quoted += '\'';
  return quoted;
}

std::string LastWords(const std::string& last) {
  return last.empty() ? "it sent nothing" : "it sent last: " + Quoted(last);
}

}  // namespace

EDeviceReply EDeviceReply::Missing(Kind kind, std::size_t line, const std::string& prompt,
                                   std::size_t echoed, std::chrono::milliseconds waited,
                                   const std::string& last) {
  const std::string within = " within " + std::to_string(waited.count()) + " ms";
  std::string message;
  // The prompt matters only for NoPrompt; otherwise echoed chooses the wording. With echoed = 4
  // the message names column 5, the first byte that did not come back.
  if (kind == Kind::NoPrompt)
    message = "line " + std::to_string(line) + ": the device sent no prompt " + Quoted(prompt) +
              within + "; " + LastWords(last);
  else if (echoed == 0)
    message = "line " + std::to_string(line) + ": the device echoed nothing" + within + "; " +
              LastWords(last);
  else
    message = "line " + std::to_string(line) + ", column " + std::to_string(echoed + 1) +
              ": the device echoed nothing more" + within + "; " + LastWords(last);
  return EDeviceReply(kind, line, message);
}

// A sent '\r' is shown as the two characters \r, so a missing line end stays readable in the
// message.
EDeviceReply EDeviceReply::Differs(std::size_t line, std::size_t column, char sent, char echoed) {
  return EDeviceReply(Kind::EchoDiffers, line,
                      "line " + std::to_string(line) + ", column " + std::to_string(column) +
                          ": sent " + Quoted(std::string(1, sent)) + ", device echoed " +
                          Quoted(std::string(1, echoed)));
}
