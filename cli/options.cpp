#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <array>
#include <charconv>
#include <utility>

#include "cli/device_options.h"
#include "cli/port_listing.h"

#ifndef VESKA_VERSION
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

// A CLI11 check from one of the parsers above: the message names the allowed values.
template <class Parse>
CLI::Validator Allowed(Parse parse, std::string allowed) {
  return CLI::Validator(
      [parse, allowed](std::string& value) -> std::string {
        if (parse(value)) return {};
        return "'" + value + "' is not one of: " + allowed;
      },
      "");  // the option's own help names the values
}

std::string BaudList() {
  std::string list;
  for (TBaudRate rate : AllValues<TBaudRate>()) {
    if (rate == brCustom) continue;
    list += std::string(DisplayText(rate)) + ", ";
  }
  return list + "custom";
}

}  // namespace

std::optional<TBaudRate> BaudFromText(std::string_view text) { return ValueFromText<TBaudRate>(text); }
std::optional<TDataBits> DataBitsFromText(std::string_view text) { return ValueFromText<TDataBits>(text); }
std::optional<TParityBits> ParityFromText(std::string_view text) { return ValueFromText<TParityBits>(text); }
std::optional<TStopBits> StopBitsFromText(std::string_view text) { return ValueFromText<TStopBits>(text); }

std::optional<CliFlow> FlowFromText(std::string_view text) {
  for (const auto& [name, flow] : kFlowNames)
    if (EqualIgnoringCase(name, text)) return flow;
  return std::nullopt;
}

std::optional<std::chrono::milliseconds> DelayFromText(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  int ms = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
  if (error != std::errc() || end != text.data() + text.size() || ms < 0 || ms > kMaxDelayMs)
    return std::nullopt;
  return std::chrono::milliseconds(ms);
}

std::optional<std::string> PortNamedTwice(const std::vector<std::string>& ports) {
  for (std::size_t i = 0; i < ports.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (EqualIgnoringCase(ports[i], ports[j])) return ports[i];
  return std::nullopt;
}

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app("Sends the VESKA installer to the device on each serial port named: line by line with\n"
               "CR LF and a pause after each line, then 0x1A.",
               std::string(kProgramName));
  app.set_version_flag("--version", std::string(kProgramName) + " " VESKA_VERSION);
  app.footer(std::string(ExitStatusHelp()));

  std::vector<std::string> ports;
  std::string baud = "9600", dataBits = "8", parity = "none", stopBits = "1", flow = "xonxoff";
  std::string lineDelay, charDelay = "0", file;
  bool listPorts = false, json = false, quiet = false, verbose = false;

  app.add_option("FILE", file, "the installer (default: VESKAC.BAS, else VESKA.BAS, in the current folder)");
  app.add_option("-p,--port", ports, "the port (repeatable: the same file to each port at once)")
      ->type_name("NAME")
      ->allow_extra_args(false);
  app.add_option("-b,--baud", baud, "baud rate: " + BaudList() + " (default 9600)")
      ->type_name("RATE")
      ->check(Allowed(BaudFromText, BaudList()));
  app.add_option("--data-bits", dataBits, "5, 6, 7 or 8 (default 8)")
      ->type_name("N")
      ->check(Allowed(DataBitsFromText, "5, 6, 7, 8"));
  app.add_option("--parity", parity, "none, odd, even, mark or space (default none)")
      ->type_name("P")
      ->check(Allowed(ParityFromText, "none, odd, even, mark, space"));
  app.add_option("--stop-bits", stopBits, "1, 1.5 or 2 (default 1)")
      ->type_name("N")
      ->check(Allowed(StopBitsFromText, "1, 1.5, 2"));
  app.add_option("--flow", flow, "none, xonxoff, rtscts or dtrdsr (default xonxoff)")
      ->type_name("F")
      ->check(Allowed(FlowFromText, "none, xonxoff, rtscts, dtrdsr"));
  app.add_option("--line-delay", lineDelay, "pause after each line instead of baud rate / 100 (0: none)")
      ->type_name("MS")
      ->check(Allowed(DelayFromText, "0 to " + std::to_string(kMaxDelayMs)));
  app.add_option("--char-delay", charDelay, "pause after each byte of a line, each byte its own write")
      ->type_name("MS")
      ->check(Allowed(DelayFromText, "0 to " + std::to_string(kMaxDelayMs)));
  CLI::Option* list = app.add_flag("--list-ports", listPorts, "list the serial ports and what the system says of each");
  app.add_flag("--json", json, "with --list-ports: as JSON")->needs(list);
  CLI::Option* q = app.add_flag("-q,--quiet", quiet, "no progress");
  app.add_flag("-v,--verbose", verbose, "one line per line sent")->excludes(q);
  DeviceOptionTexts device;
  AddDeviceOptions(app, device);

  ParsedCommandLine parsed;
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& helpOrVersion) {
    app.exit(helpOrVersion, out, err);
    return parsed;
  } catch (const CLI::ParseError& e) {
    err << kProgramName << ": " << e.what() << "\nRun with --help for more information.\n";
    parsed.status = ExitStatus::Usage;
    return parsed;
  }

  auto usage = [&](const std::string& message) {
    err << kProgramName << ": " << message << "\nRun with --help for more information.\n";
    parsed.status = ExitStatus::Usage;
    return parsed;
  };
  if (listPorts) {
    if (!ports.empty() || !file.empty()) return usage("--list-ports sends nothing: it takes no port and no file");
    parsed.action = ParsedCommandLine::Action::ListPorts;
    parsed.settings.json = json;
    return parsed;
  }
  // No default port: the window's, the first serial port, is the console on many machines.
  if (ports.empty()) return usage("no port: name one with -p NAME (--list-ports lists them)");
  if (std::optional<std::string> twice = PortNamedTwice(ports))
    return usage("port " + *twice + " is named twice");

  CliSettings& s = parsed.settings;
  s.ports = std::move(ports);
  s.baudRate = *BaudFromText(baud);
  s.dataBits = *DataBitsFromText(dataBits);
  s.parity = *ParityFromText(parity);
  s.stopBits = *StopBitsFromText(stopBits);
  s.flow = *FlowFromText(flow);
  if (!lineDelay.empty()) s.pacing.lineDelay = *DelayFromText(lineDelay);
  s.pacing.charDelay = *DelayFromText(charDelay);
  s.file = std::move(file);
  s.verbosity = quiet ? Verbosity::Quiet : verbose ? Verbosity::Verbose : Verbosity::Normal;
  if (std::optional<std::string> problem = ApplyDeviceOptions(device, s)) return usage(*problem);
  parsed.action = ParsedCommandLine::Action::Send;
  return parsed;
}
