// The device did not answer a line as the transfer waits for: no prompt, no echo or a wrong one.
// Nothing more is sent after it; the port is left open, as after a failed write.
#pragma once

#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>

class EDeviceReply : public std::runtime_error {
 public:
  enum class Kind { NoPrompt, NoEcho, EchoDiffers };
  // NoPrompt, NoEcho: `echoed` of the line's bytes came back (NoEcho), `last` is what the device
  // sent last (a bounded tail).
  static EDeviceReply Missing(Kind kind, std::size_t line, const std::string& prompt,
                              std::size_t echoed, std::chrono::milliseconds waited,
                              const std::string& last);
  // EchoDiffers: `sent` is '\r' for the line end.
  static EDeviceReply Differs(std::size_t line, std::size_t column, char sent, char echoed);

  Kind What() const { return kind_; }
  std::size_t Line() const { return line_; }

 private:
  EDeviceReply(Kind kind, std::size_t line, const std::string& message)
      : std::runtime_error(message), kind_(kind), line_(line) {}
  Kind kind_;
  std::size_t line_;
};
