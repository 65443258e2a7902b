// The options by which the device sets the pace and its words are kept: --wait-for, --echo,
// --reply, --reply-timeout, --reply-after. Each value is parsed once, by the option's own
// callback; how they fit together is checked after parsing.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace CLI {
class App;
}
struct CliSettings;

// The options' values as the parser leaves them.
struct DeviceOptionValues {
  std::optional<std::string> prompt;  // --wait-for, its escapes undone; set even when empty
  bool echo = false;
  std::string reply;
  std::optional<std::chrono::milliseconds> replyTimeout;
  std::optional<std::chrono::milliseconds> replyAfter;
};

void AddDeviceOptions(CLI::App& app, DeviceOptionValues& values);
// Puts the values into settings (its ports already there); the usage message when they do not
// fit together.
std::optional<std::string> ApplyDeviceOptions(const DeviceOptionValues& values,
                                              CliSettings& settings);

// Whole milliseconds for the reply times: 1 to kMaxReplyMs, digits only.
std::optional<std::chrono::milliseconds> ReplyTimeFromText(std::string_view text);
inline constexpr int kMaxReplyMs = 3600000;
