// The command line: good and bad values, each with what the program makes of it.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/options.h"

namespace {

using namespace std::chrono_literals;

struct Parsed {
  ParsedCommandLine result;
  std::string out, err;
};

Parsed Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "veskasend-cli");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  Parsed p{ParseCommandLine(static_cast<int>(argv.size()), argv.data(), out, err), {}, {}};
  p.out = out.str();
  p.err = err.str();
  return p;
}

struct BadCase {
  const char* name;
  std::vector<std::string> args;
  const char* message;  // a part of what stderr says
};

class BadArguments : public testing::TestWithParam<BadCase> {};

// A usage error: status 64, the reason on stderr, nothing on stdout, nothing to send.
TEST_P(BadArguments, AreRefusedWithTheReason) {
  const Parsed p = Parse(GetParam().args);
  EXPECT_EQ(p.result.action, ParsedCommandLine::Action::Exit);
  EXPECT_EQ(p.result.status, ExitStatus::Usage);
  EXPECT_NE(p.err.find(GetParam().message), std::string::npos) << p.err;
  EXPECT_NE(p.err.find("veskasend-cli: "), std::string::npos) << p.err;
  EXPECT_EQ(p.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadArguments,
    testing::Values(
        BadCase{"NoPort", {"VESKA.BAS"}, "no port: name one with -p NAME"},
        BadCase{"RateNotInTheList", {"-p", "A", "-b", "1234"}, "--baud: '1234' is not one of: 110, 300,"},
        BadCase{"RateAsWord", {"-p", "A", "--baud", "fast"}, "'fast' is not one of"},
        BadCase{"RateMissing", {"-p", "A", "-b"}, "--baud"},
        BadCase{"FourDataBits", {"-p", "A", "--data-bits", "4"}, "'4' is not one of: 5, 6, 7, 8"},
        BadCase{"NineDataBits", {"-p", "A", "--data-bits", "9"}, "'9' is not one of: 5, 6, 7, 8"},
        BadCase{"ParityLetter", {"-p", "A", "--parity", "n"}, "'n' is not one of: none, odd, even, mark, space"},
        BadCase{"ThreeStopBits", {"-p", "A", "--stop-bits", "3"}, "'3' is not one of: 1, 1.5, 2"},
        BadCase{"FlowPresetName", {"-p", "A", "--flow", "hardware"}, "'hardware' is not one of: none, xonxoff"},
        BadCase{"NegativeLineDelay", {"-p", "A", "--line-delay", "-5"}, "--line-delay"},
        BadCase{"LineDelayWithUnit", {"-p", "A", "--line-delay", "96ms"}, "'96ms' is not one of: 0 to 60000"},
        BadCase{"LineDelayTooLong", {"-p", "A", "--line-delay", "60001"}, "'60001' is not one of: 0 to 60000"},
        BadCase{"CharDelayFraction", {"-p", "A", "--char-delay", "1.5"}, "'1.5' is not one of: 0 to 60000"},
        BadCase{"SamePortTwice", {"-p", "/dev/pts/9", "-p", "B", "-p", "/dev/pts/9"}, "port /dev/pts/9 is named twice"},
        BadCase{"SamePortOtherCase", {"-p", "COM7", "-p", "com7"}, "port com7 is named twice"},
        BadCase{"QuietAndVerbose", {"-p", "A", "-q", "-v"}, "excludes"},
        BadCase{"JsonAlone", {"-p", "A", "--json"}, "--json requires --list-ports"},
        BadCase{"ListPortsWithPort", {"--list-ports", "-p", "A"}, "--list-ports sends nothing"},
        BadCase{"UnknownOption", {"-p", "A", "--speed", "9600"}, "--speed"},
        BadCase{"TwoFiles", {"-p", "A", "ONE.BAS", "TWO.BAS"}, "TWO.BAS"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

struct GoodCase {
  const char* name;
  std::vector<std::string> args;
  CliSettings expected;
};

CliSettings With(std::function<void(CliSettings&)> change) {
  CliSettings s;
  s.ports = {"A"};
  change(s);
  return s;
}

class GoodArguments : public testing::TestWithParam<GoodCase> {};

TEST_P(GoodArguments, GiveTheSettings) {
  const Parsed p = Parse(GetParam().args);
  ASSERT_EQ(p.result.action, ParsedCommandLine::Action::Send) << p.err;
  EXPECT_EQ(p.err, "");
  const CliSettings& got = p.result.settings;
  const CliSettings& want = GetParam().expected;
  EXPECT_EQ(got.ports, want.ports);
  EXPECT_EQ(got.baudRate, want.baudRate);
  EXPECT_EQ(got.dataBits, want.dataBits);
  EXPECT_EQ(got.parity, want.parity);
  EXPECT_EQ(got.stopBits, want.stopBits);
  EXPECT_EQ(got.flow, want.flow);
  EXPECT_EQ(got.pacing.lineDelay, want.pacing.lineDelay);
  EXPECT_EQ(got.pacing.charDelay, want.pacing.charDelay);
  EXPECT_EQ(got.file, want.file);
  EXPECT_EQ(got.verbosity, want.verbosity);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GoodArguments,
    testing::Values(
        // The window's start values: 9600 8N1, XON/XOFF, the pause from the rate, the window's file.
        GoodCase{"Defaults", {"-p", "A"}, With([](CliSettings&) {})},
        GoodCase{"SeveralPorts", {"-p", "A", "--port", "B", "-p", "C"},
                 With([](CliSettings& s) { s.ports = {"A", "B", "C"}; })},
        GoodCase{"EveryLineSetting",
                 {"-p", "A", "-b", "115200", "--data-bits", "7", "--parity", "even", "--stop-bits", "1.5", "--flow", "rtscts"},
                 With([](CliSettings& s) {
                   s.baudRate = br115200;
                   s.dataBits = dbSeven;
                   s.parity = prEven;
                   s.stopBits = sbOne5StopBits;
                   s.flow = CliFlow::RtsCts;
                 })},
        GoodCase{"CaseIgnored", {"-p", "A", "-b", "CUSTOM", "--parity", "Mark", "--flow", "DtrDsr"},
                 With([](CliSettings& s) {
                   s.baudRate = brCustom;
                   s.parity = prMark;
                   s.flow = CliFlow::DtrDsr;
                 })},
        GoodCase{"FlowNone", {"-p", "A", "--flow", "none", "--stop-bits", "2", "--data-bits", "5"},
                 With([](CliSettings& s) {
                   s.flow = CliFlow::None;
                   s.stopBits = sbTwoStopBits;
                   s.dataBits = dbFive;
                 })},
        GoodCase{"LineDelayZeroIsAnOverride", {"-p", "A", "--line-delay", "0"},
                 With([](CliSettings& s) { s.pacing.lineDelay = 0ms; })},
        GoodCase{"Delays", {"-p", "A", "--line-delay", "250", "--char-delay", "3"},
                 With([](CliSettings& s) {
                   s.pacing.lineDelay = 250ms;
                   s.pacing.charDelay = 3ms;
                 })},
        GoodCase{"LongestDelay", {"-p", "A", "--char-delay", "60000"},
                 With([](CliSettings& s) { s.pacing.charDelay = 60000ms; })},
        GoodCase{"FileAndQuiet", {"PROG.BAS", "-q", "-p", "A"},
                 With([](CliSettings& s) {
                   s.file = "PROG.BAS";
                   s.verbosity = Verbosity::Quiet;
                 })},
        GoodCase{"Verbose", {"-v", "-p", "A"}, With([](CliSettings& s) { s.verbosity = Verbosity::Verbose; })}),
    [](const testing::TestParamInfo<GoodCase>& info) { return std::string(info.param.name); });

TEST(CommandLine, HelpNamesEveryOptionAndExitStatus) {
  const Parsed p = Parse({"--help"});
  EXPECT_EQ(p.result.action, ParsedCommandLine::Action::Exit);
  EXPECT_EQ(p.result.status, ExitStatus::Sent);
  for (const char* word : {"--port", "--baud", "--data-bits", "--parity", "--stop-bits", "--flow", "--line-delay",
                           "--char-delay", "--list-ports", "--json", "--quiet", "--verbose", "--version",
                           "--wait-for", "--echo", "--reply", "--reply-timeout", "--reply-after", "64 ", "65 ",
                           "66 ", "69 ", "70 ", "73 ", "74 ", "130 ", "130, 74, 70, 69, 65, 66, 73, 0"})
    EXPECT_NE(p.out.find(word), std::string::npos) << word;
  EXPECT_EQ(p.err, "");
}

TEST(CommandLine, VersionIsTheProjectsAndListPortsTakesJson) {
  const Parsed version = Parse({"--version"});
  EXPECT_EQ(version.result.status, ExitStatus::Sent);
  EXPECT_EQ(version.out, "veskasend-cli " VESKA_VERSION "\n");

  const Parsed list = Parse({"--list-ports", "--json"});
  EXPECT_EQ(list.result.action, ParsedCommandLine::Action::ListPorts);
  EXPECT_TRUE(list.result.settings.json);
}

}  // namespace
