/*
 * Turns the command line's device options into transfer settings in two stages. AddDeviceOptions
 * registers callbacks and bound fields that fill a DeviceOptionValues while CLI11 parses, refusing
 * text that is malformed by itself. ApplyDeviceOptions then checks how the options combine and
 * copies them into CliSettings, so it has to run after parsing.
 */
#include "cli/device_options.h"

#include <CLI/CLI.hpp>
#include <charconv>

#include "cli/options.h"
#include "transfer/reply/device_pace.h"
#include "transfer/reply/escaped_text.h"

// Accepts whole milliseconds from 1 to kMaxReplyMs and nothing around them: "250" gives 250 ms,
// while "250ms" stops from_chars before the end of the text and gives nullopt, as do "" and "0".
std::optional<std::chrono::milliseconds> ReplyTimeFromText(std::string_view text) {
  if (text.empty() || text.size() > 7) return std::nullopt;
  int ms = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
  if (error != std::errc() || end != text.data() + text.size() || ms < 1 || ms > kMaxReplyMs)
    return std::nullopt;
  return std::chrono::milliseconds(ms);
}

namespace {

// The callback runs during parsing, after this function has returned: name is therefore captured
// by copy, while target is captured by reference and must still exist then.
CLI::Option* AddReplyTime(CLI::App& app, const std::string& name,
                          std::optional<std::chrono::milliseconds>& target,
                          const std::string& help) {
  return app
      .add_option_function<std::string>(
          name,
          [&target, name](const std::string& text) {
            target = ReplyTimeFromText(text);
            if (!target)
              throw CLI::ValidationError(
                  name, "'" + text + "' is not one of: 1 to " + std::to_string(kMaxReplyMs));
          },
          help)
      ->type_name("MS");
}

}  // namespace

// The options keep references into values, so it must outlive the parsing of app.
void AddDeviceOptions(CLI::App& app, DeviceOptionValues& values) {
  app.add_option_function<std::string>(
         "--wait-for",
         [&values](const std::string& text) {
           std::string problem;
           values.prompt = UnescapeText(text, problem);
           if (!values.prompt) throw CLI::ValidationError("--wait-for", problem);
         },
         "after each line, wait for the device's prompt TEXT (escapes \\r, \\n, \\xNN, \\\\); the fixed "
         "pause is then made only with --line-delay")
      ->type_name("TEXT");
  app.add_flag(
      "--echo", values.echo,
      "wait for the device's echo of each line and compare it; stop at the first difference (no fixed "
      "pause either, unless --line-delay)");
  app.add_option(
         "--reply", values.reply,
         "keep every byte the device sends, during the transfer and --reply-after ms after it, in "
         "FILE (- for standard output)")
      ->type_name("FILE|-");
  AddReplyTime(app, "--reply-timeout", values.replyTimeout,
               "how long each line waits for the prompt or the echo (default " +
                   std::to_string(kDefaultReplyTimeout.count()) + ")");
  AddReplyTime(app, "--reply-after", values.replyAfter,
               "with --reply: how long the device's words are kept after the 0x1A (default " +
                   std::to_string(kDefaultReplyAfterEnd.count()) + ")");
}

// Returns the message for the first rule broken, or nullopt when all hold. Fields are written
// between the checks, so after a message settings may be partly filled.
std::optional<std::string> ApplyDeviceOptions(const DeviceOptionValues& values,
                                              CliSettings& settings) {
  DevicePace& pace = settings.devicePace;
  if (values.prompt) {
    if (values.prompt->empty()) return "--wait-for needs the prompt's text";
    pace.prompt = *values.prompt;
  }
  // Prompt and echo are both stored before pace.SetsPace() is asked below.
  pace.echo = values.echo;
  if (values.replyTimeout) {
    if (!pace.SetsPace()) return "--reply-timeout needs --wait-for or --echo";
    pace.replyTimeout = *values.replyTimeout;
  }
  if (values.replyAfter) {
    if (values.reply.empty()) return "--reply-after needs --reply";
    pace.afterEnd = *values.replyAfter;
  }
  // An empty reply counts as not given, so several ports are refused only when a reply file is
  // named.
  if (!values.reply.empty() && settings.ports.size() > 1)
    return "--reply keeps what one device says: name one port with it";
  settings.reply = values.reply;
  return std::nullopt;
}
