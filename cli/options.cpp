/*
 * Turns the arguments into settings in two stages. While CLI11 parses, each option's callback
 * converts its own text through one of the FromText functions and stores the value, or throws,
 * which becomes a usage error. Only after that are the rules between options checked: listing
 * against sending, ports given and distinct, the pause that follows from the baud rate, and the
 * device options. The result starts out as Exit and becomes ListPorts or Send only when its checks
 * have passed, so an early return cannot start a transfer.
 */
#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <array>
#include <charconv>
#include <functional>
#include <limits>
#include <utility>

#include "cli/device_options.h"
#include "cli/port_identity.h"

#ifndef VESKA_VERSION
// A build that defines this must give a string literal: --version joins it to the literal beside
// it.
#define VESKA_VERSION "unknown"
#endif

namespace {

// The names people type, next to the display texts the port's value sets already have.
constexpr std::array<std::pair<std::string_view, CliFlow>, 4> kFlowNames = {{
    {"none", CliFlow::None},
    {"xonxoff", CliFlow::XonXoff},
    {"rtscts", CliFlow::RtsCts},
    {"dtrdsr", CliFlow::DtrDsr},
}};

// A value without an entry in the table gives an empty name.
std::string_view FlowName(CliFlow flow) {
  for (const auto& [name, value] : kFlowNames)
    if (value == flow) return name;
  return {};
}

// Only A to Z change, whatever the locale; the bytes of other UTF-8 characters pass untouched.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower;
}

// A value set's display texts as people type them: "none, odd, even, mark, space".
template <class E>
std::string ValueList() {
  std::string list;
  for (E value : AllValues<E>()) list += (list.empty() ? "" : ", ") + Lower(DisplayText(value));
  return list;
}

// Custom is skipped in the loop and put last, so each rate can carry its own trailing comma.
std::string BaudList() {
  std::string list;
  for (TBaudRate rate : AllValues<TBaudRate>())
    if (rate != brCustom) list += std::string(DisplayText(rate)) + ", ";
  return list + "custom";
}

std::string FlowList() {
  std::string list;
  for (const auto& [name, flow] : kFlowNames)
    list += (list.empty() ? "" : ", ") + std::string(name);
  return list;
}

// An option whose value is parsed once, by the parser that also decides whether it is allowed:
// a value it refuses is a usage error that names the allowed values.
template <class T, class Parse>
CLI::Option* AddParsed(CLI::App& app, const std::string& name, Parse parse, T& target,
                       const std::string& allowed, const std::string& help) {
  // The callback runs later, inside app.parse: it copies the parser and the texts, but refers to
  // target, which must therefore outlive the parse.
  return app.add_option_function<std::string>(
      name,
      [&target, parse, allowed, name](const std::string& text) {
        auto value = parse(text);
        // The message uses the long name: "-b,--baud" gives "--baud". Without a comma, rfind
        // returns npos, adding 1 wraps it to 0, and the whole name is used.
        if (!value)
          throw CLI::ValidationError(name.substr(name.rfind(',') + 1),
                                     "'" + text + "' is not one of: " + allowed);
        target = *value;
      },
      help);
}

}  // namespace

int BitsPerSecond(const BaudSetting& baud) {
  return baud.choice == brCustom ? baud.customRate : NominalBaudRate(baud.choice);
}

// Display texts are tried first, so "custom" is settled here with ownRate false, which later
// leaves it without a pause of its own. Only other texts are read as numbers.
std::optional<BaudSetting> BaudFromText(std::string_view text) {
  if (const std::optional<TBaudRate> listed = ValueFromText<TBaudRate>(text))
    return BaudSetting{*listed};
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  int rate = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rate);
  // The end must be the end of the text, so "9600x" is refused, and a number too large for int
  // comes back as an error instead of wrapping.
  if (error != std::errc() || end != text.data() + text.size() || rate <= 0) return std::nullopt;
  // A number of the list is that choice, so its pause is the window's.
  for (TBaudRate listed : AllValues<TBaudRate>())
    if (listed != brCustom && NominalBaudRate(listed) == rate) return BaudSetting{listed};
  // The flag tells a typed number from the word "custom", though both use brCustom;
  // ParseCommandLine derives the pause from it.
  return BaudSetting{brCustom, rate, true};
}

std::optional<TDataBits> DataBitsFromText(std::string_view text) {
  return ValueFromText<TDataBits>(text);
}
std::optional<TParityBits> ParityFromText(std::string_view text) {
  return ValueFromText<TParityBits>(text);
}
std::optional<TStopBits> StopBitsFromText(std::string_view text) {
  return ValueFromText<TStopBits>(text);
}

std::optional<CliFlow> FlowFromText(std::string_view text) {
  for (const auto& [name, flow] : kFlowNames)
    if (EqualIgnoringCase(name, text)) return flow;
  return std::nullopt;
}

std::optional<std::chrono::milliseconds> DelayFromText(std::string_view text) {
  // Five characters are enough for 60000 and keep the number far below the limit of int. Leading
  // zeros count: "00010" is 10, while "000010" is refused.
  if (text.empty() || text.size() > 5) return std::nullopt;
  int ms = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
  if (error != std::errc() || end != text.data() + text.size() || ms < 0 || ms > kMaxDelayMs)
    return std::nullopt;
  return std::chrono::milliseconds(ms);
}

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                                   std::ostream& err) {
  CLI::App app(
      "Sends the VESKA installer to the device on each serial port named: line by line with\n"
      "CR LF and a pause after each line, then 0x1A.",
      std::string(kProgramName));
  app.set_version_flag("--version", std::string(kProgramName) + " " VESKA_VERSION);
  app.footer(std::string(ExitStatusHelp()));

  ParsedCommandLine parsed;
  CliSettings& s = parsed.settings;
  // Stays empty unless --line-delay is given, so that an explicit 0 (no pause) differs from no
  // option at all.
  std::optional<std::chrono::milliseconds> lineDelay;
  bool listPorts = false, quiet = false, verbose = false;
  const std::string delays = "0 to " + std::to_string(kMaxDelayMs);

  app.add_option(
      "FILE", s.file,
      "the installer (default: VESKAC.BAS, else VESKA.BAS, in the current folder; - reads it from "
      "standard input)");
  // One name per -p: without allow_extra_args(false) the vector option would also swallow the
  // words after it, FILE among them.
  app.add_option(
         "-p,--port", s.ports,
         "the port (repeatable: the same file to each port at once; an empty name, or one port under two names, is refused)")
      ->type_name("NAME")
      ->allow_extra_args(false);
  AddParsed(
      app, "-b,--baud", BaudFromText, s.baud, BaudList() + ", or any whole number",
      "baud rate: " + BaudList() + " or any other whole number the driver takes (default " +
          std::string(DisplayText(kLineStart.baudRate)) +
          "), asked for exactly (termios2 on Linux, the DCB on Windows; a rate the driver refuses gives "
          "status 69); the pause after each line is the rate / 100 ms; custom is the window's Custom choice: " +
          std::to_string(kStartCustomBaudRate) + " baud on the line and no pause")
      ->type_name("RATE");
  AddParsed(
      app, "--data-bits", DataBitsFromText, s.dataBits, ValueList<TDataBits>(),
      ValueList<TDataBits>() + " (default " + std::string(DisplayText(kLineStart.dataBits)) + ")")
      ->type_name("N");
  AddParsed(app, "--parity", ParityFromText, s.parity, ValueList<TParityBits>(),
            ValueList<TParityBits>() + " (default " + Lower(DisplayText(kLineStart.parity)) + ")")
      ->type_name("P");
  AddParsed(
      app, "--stop-bits", StopBitsFromText, s.stopBits, ValueList<TStopBits>(),
      ValueList<TStopBits>() + " (default " + std::string(DisplayText(kLineStart.stopBits)) + ")")
      ->type_name("N");
  AddParsed(app, "--flow", FlowFromText, s.flow, FlowList(),
            FlowList() + " (default " + std::string(FlowName(s.flow)) + ")")
      ->type_name("F");
  AddParsed(app, "--line-delay", DelayFromText, lineDelay, delays,
            "pause after each line instead of baud rate / 100: " + delays + " (0: none)")
      ->type_name("MS");
  AddParsed(app, "--char-delay", DelayFromText, s.pacing.charDelay, delays,
            "pause after each byte of a line, each byte its own write: " + delays + " (default 0)")
      ->type_name("MS");
  app.add_flag(
      "--end-cut-line", s.endCutLineFirst,
      "send CR LF before the first line, to end a line that an earlier run left cut short on the device "
      "(status 74 says when)");
  CLI::Option* list = app.add_flag("--list-ports", listPorts,
                                   "list the serial ports and what the system says of each");
  app.add_flag("--json", s.json, "with --list-ports: as JSON")->needs(list);
  CLI::Option* q = app.add_flag("-q,--quiet", quiet,
                                "no progress display, no -v lines, no result (\"Done.\", the "
                                "table): only errors, and the exit status");
  app.add_flag("-v,--verbose", verbose,
               "one line per line sent, on standard output (no progress display)")
      ->excludes(q);
  DeviceOptionValues device;
  AddDeviceOptions(app, device);

  try {
    // In CLI11 the help and version requests derive from Success, itself a ParseError, so Success
    // has to be caught first; otherwise --help would be reported as a usage error. The untouched
    // result then means Exit with status 0.
    app.parse(argc, argv);
  } catch (const CLI::Success& helpOrVersion) {
    app.exit(helpOrVersion, out, err);
    return parsed;
  } catch (const CLI::ParseError& e) {
    err << kProgramName << ": " << e.what() << "\nRun with --help for more information.\n";
    parsed.status = ExitStatus::Usage;
    return parsed;
  }

  // Returns a copy of the result, whose action is still Exit at each call; set another action only
  // after the last check that can fail.
  auto usage = [&](const std::string& message) {
    err << kProgramName << ": " << message << "\nRun with --help for more information.\n";
    parsed.status = ExitStatus::Usage;
    return parsed;
  };
  if (listPorts) {
    if (!s.ports.empty() || app.count("FILE") > 0)
      return usage("--list-ports sends nothing: it takes no port and no file");
    parsed.action = ParsedCommandLine::Action::ListPorts;
    return parsed;
  }
  // No default port: the window's, the first serial port, is the console on many machines.
  if (s.ports.empty()) return usage("no port: name one with -p NAME (--list-ports lists them)");
  for (const std::string& port : s.ports)
    if (port.empty()) return usage("a port name is empty");
  // Counting the argument tells an empty FILE, as from an unset shell variable in quotes, from
  // none; the empty text alone would select the default installer.
  if (app.count("FILE") > 0 && s.file.empty()) return usage("the file name is empty");
  // Names spelled alike get the shorter message; two spellings of one port are both shown, so the
  // user can see which ones collide.
  if (const std::optional<PortPair> twice = PortNamedTwice(s.ports)) {
    if (twice->first == twice->second) return usage("port " + twice->first + " is named twice");
    return usage("ports " + twice->first + " and " + twice->second + " are the same port");
  }

  // A rate outside the window's list keeps the window's rule for the pause: the rate / 100.
  s.pacing.lineDelay = lineDelay;
  // An explicit --line-delay wins. Otherwise a rate of 57601 gives 576 ms, as the division drops
  // the remainder, and a rate below 100 gives 0. For a listed rate or "custom" the delay stays
  // empty here.
  if (!lineDelay && s.baud.ownRate)
    s.pacing.lineDelay = std::chrono::milliseconds(s.baud.customRate / 100);
  s.verbosity = quiet ? Verbosity::Quiet : verbose ? Verbosity::Verbose : Verbosity::Normal;
  // Comes last because it needs the ports already in the settings, and its message ends the run
  // like any other usage error.
  if (std::optional<std::string> problem = ApplyDeviceOptions(device, s)) return usage(*problem);
  parsed.action = ParsedCommandLine::Action::Send;
  return parsed;
}
