// The options by which the device sets the pace and its words are kept: --wait-for, --echo,
// --reply, --reply-timeout, --reply-after. Added to the command line here; checked after parsing.
#pragma once

#include <optional>
#include <string>

namespace CLI {
class App;
class Option;
}
struct CliSettings;

// The options' texts as typed, filled in by the parser.
struct DeviceOptionTexts {
  std::string waitFor;
  const CLI::Option* waitForOption = nullptr;  // to tell an empty prompt from none
  bool echo = false;
  std::string reply;
  std::string replyTimeout;
  std::string replyAfter;
};

void AddDeviceOptions(CLI::App& app, DeviceOptionTexts& texts);
// Puts the values into settings (its ports already there); the usage message when they do not
// fit together or a value is not allowed.
std::optional<std::string> ApplyDeviceOptions(const DeviceOptionTexts& texts, CliSettings& settings);

// Whole milliseconds for the reply times: 1 to kMaxReplyMs, digits only.
std::optional<int> ReplyMsFromText(const std::string& text);
inline constexpr int kMaxReplyMs = 3600000;
