#include "cli/device_options.h"

#include <CLI/CLI.hpp>
#include <charconv>

#include "cli/options.h"
#include "transfer/escaped_text.h"

std::optional<int> ReplyMsFromText(const std::string& text) {
  if (text.empty() || text.size() > 7) return std::nullopt;
  int ms = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
  if (error != std::errc() || end != text.data() + text.size() || ms < 1 || ms > kMaxReplyMs) return std::nullopt;
  return ms;
}

void AddDeviceOptions(CLI::App& app, DeviceOptionTexts& texts) {
  const std::string range = "1 to " + std::to_string(kMaxReplyMs);
  const auto msCheck = CLI::Validator(
      [range](std::string& value) -> std::string {
        return ReplyMsFromText(value) ? std::string() : "'" + value + "' is not one of: " + range;
      },
      "");
  texts.waitForOption = app.add_option("--wait-for", texts.waitFor,
                 "after each line, wait for the device's prompt TEXT (escapes \\r, \\n, \\xNN, \\\\); the fixed "
                 "pause is then made only with --line-delay")
      ->type_name("TEXT");
  app.add_flag("--echo", texts.echo,
               "wait for the device's echo of each line and compare it; stop at the first difference (no fixed "
               "pause either, unless --line-delay)");
  app.add_option("--reply", texts.reply,
                 "keep every byte the device sends, during the transfer and --reply-after ms after it, in "
                 "FILE (- for standard output)")
      ->type_name("FILE|-");
  app.add_option("--reply-timeout", texts.replyTimeout,
                 "how long each line waits for the prompt or the echo (default " +
                     std::to_string(kDefaultReplyTimeout.count()) + ")")
      ->type_name("MS")
      ->check(msCheck);
  app.add_option("--reply-after", texts.replyAfter,
                 "with --reply: how long the device's words are kept after the 0x1A (default " +
                     std::to_string(kDefaultReplyAfterEnd.count()) + ")")
      ->type_name("MS")
      ->check(msCheck);
}

std::optional<std::string> ApplyDeviceOptions(const DeviceOptionTexts& texts, CliSettings& settings) {
  DevicePace& pace = settings.devicePace;
  if (texts.waitForOption && texts.waitForOption->count() > 0) {
    std::string problem;
    std::optional<std::string> prompt = UnescapeText(texts.waitFor, problem);
    if (!prompt) return "--wait-for: " + problem;
    if (prompt->empty()) return "--wait-for needs the prompt's text";
    pace.prompt = std::move(*prompt);
  }
  pace.echo = texts.echo;
  if (!texts.replyTimeout.empty()) {
    if (!pace.SetsPace()) return "--reply-timeout needs --wait-for or --echo";
    pace.replyTimeout = std::chrono::milliseconds(*ReplyMsFromText(texts.replyTimeout));
  }
  if (!texts.replyAfter.empty()) {
    if (texts.reply.empty()) return "--reply-after needs --reply";
    pace.afterEnd = std::chrono::milliseconds(*ReplyMsFromText(texts.replyAfter));
  }
  if (!texts.reply.empty() && settings.ports.size() > 1)
    return "--reply keeps what one device says: name one port with it";
  settings.reply = texts.reply;
  return std::nullopt;
}
