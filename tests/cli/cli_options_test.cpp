// The command line: good and bad values, each with what the program makes of it.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "cli/options.h"

namespace {

using namespace std::chrono_literals;

// One parse and everything it printed. Both streams are kept beside the result, so a test can also
// require that one of them stayed empty.
struct Parsed {
  ParsedCommandLine result;
  std::string out, err;
};

// Takes the arguments by value, because the program name has to go in front as argv[0]. The cases
// therefore list only what a user types after the program name.
Parsed Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "veskasend-cli");
  // The pointers borrow the characters of the strings in args, so args must not change once this
  // is filled. That is why the program name is inserted first.
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  // The two texts start empty and are filled below, once the parser has finished writing to the
  // streams.
  Parsed p{ParseCommandLine(static_cast<int>(argv.size()), argv.data(), out, err), {}, {}};
  p.out = out.str();
  p.err = err.str();
  return p;
}

// One row of the table of refusals. The name becomes the end of the test's name, so it must be
// unique in the table and hold only letters, digits and underscores, as GoogleTest requires.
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
  // A substring search, so a row can give just the part that matters to it. The full stderr text
  // is printed on failure.
  EXPECT_NE(p.err.find(GetParam().message), std::string::npos) << p.err;
  EXPECT_NE(p.err.find("veskasend-cli: "), std::string::npos) << p.err;
  EXPECT_EQ(p.out, "");
}

// Several rows sit just outside a limit: 4 and 9 data bits around the accepted 5 to 8, and a delay
// of 60001 where 60000 is the longest. 4294967296 is 2 to the power of 32, which would become 0 if
// it were cut to 32 bits, so the message must quote the number as typed. The rows with a unit, a
// sign or a fraction hold the parser to taking the whole word or nothing: "9600baud" must not pass
// as 9600.
INSTANTIATE_TEST_SUITE_P(
    Table, BadArguments,
    testing::Values(
        BadCase{"NoPort", {"VESKA.BAS"}, "no port: name one with -p NAME"},
        BadCase{"RateZero", {"-p", "A", "-b", "0"}, "--baud: '0' is not one of: 110, 300,"},
        BadCase{
            "RateWithUnit", {"-p", "A", "-b", "9600baud"}, "'9600baud' is not one of: 110, 300,"},
        BadCase{"RateWithSign", {"-p", "A", "-b", "+9600"}, "'+9600' is not one of"},
        BadCase{"RateBeyondAnInt", {"-p", "A", "-b", "4294967296"}, "'4294967296' is not one of"},
        BadCase{"RateAsWord", {"-p", "A", "--baud", "fast"}, "'fast' is not one of"},
        BadCase{"RateMissing", {"-p", "A", "-b"}, "--baud"},
        BadCase{"FourDataBits", {"-p", "A", "--data-bits", "4"}, "'4' is not one of: 5, 6, 7, 8"},
        BadCase{"NineDataBits", {"-p", "A", "--data-bits", "9"}, "'9' is not one of: 5, 6, 7, 8"},
        BadCase{"ParityLetter",
                {"-p", "A", "--parity", "n"},
                "'n' is not one of: none, odd, even, mark, space"},
        BadCase{"ThreeStopBits", {"-p", "A", "--stop-bits", "3"}, "'3' is not one of: 1, 1.5, 2"},
        BadCase{"FlowPresetName",
                {"-p", "A", "--flow", "hardware"},
                "'hardware' is not one of: none, xonxoff"},
        BadCase{"NegativeLineDelay", {"-p", "A", "--line-delay", "-5"}, "--line-delay"},
        BadCase{"LineDelayWithUnit",
                {"-p", "A", "--line-delay", "96ms"},
                "'96ms' is not one of: 0 to 60000"},
        BadCase{"LineDelayTooLong",
                {"-p", "A", "--line-delay", "60001"},
                "'60001' is not one of: 0 to 60000"},
        BadCase{"CharDelayFraction",
                {"-p", "A", "--char-delay", "1.5"},
                "'1.5' is not one of: 0 to 60000"},
        BadCase{"SamePortTwice",
                {"-p", "/dev/pts/9", "-p", "B", "-p", "/dev/pts/9"},
                "port /dev/pts/9 is named twice"},
        BadCase{"EmptyPortName", {"-p", ""}, "a port name is empty"},
        BadCase{"EmptyPortNameAmongOthers", {"-p", "A", "-p", ""}, "a port name is empty"},
        BadCase{"EmptyFileName", {"-p", "A", ""}, "the file name is empty"},
        BadCase{"QuietAndVerbose", {"-p", "A", "-q", "-v"}, "excludes"},
        BadCase{"JsonAlone", {"-p", "A", "--json"}, "--json requires --list-ports"},
        BadCase{"ListPortsWithPort", {"--list-ports", "-p", "A"}, "--list-ports sends nothing"},
        BadCase{"UnknownOption", {"-p", "A", "--speed", "9600"}, "--speed"},
        BadCase{"TwoFiles", {"-p", "A", "ONE.BAS", "TWO.BAS"}, "TWO.BAS"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// One row of the table of accepted command lines, with the complete settings expected, including
// those the arguments leave alone. The name follows the same GoogleTest rules as in the table
// above.
struct GoodCase {
  const char* name;
  std::vector<std::string> args;
  CliSettings expected;
};

// Builds the expected settings from a default CliSettings with the single port "A", then lets the
// row change what its arguments change. A row that names other ports must replace the list itself,
// as SeveralPorts does.
CliSettings With(std::function<void(CliSettings&)> change) {
  CliSettings s;
  s.ports = {"A"};
  change(s);
  return s;
}

class GoodArguments : public testing::TestWithParam<GoodCase> {};

TEST_P(GoodArguments, GiveTheSettings) {
  const Parsed p = Parse(GetParam().args);
  // An ASSERT, because the settings are worth comparing only when the parse ended in Send. The
  // parser's own message is shown when it did not.
  ASSERT_EQ(p.result.action, ParsedCommandLine::Action::Send) << p.err;
  EXPECT_EQ(p.err, "");
  const CliSettings& got = p.result.settings;
  const CliSettings& want = GetParam().expected;
  // Compared field by field, so a failure names the setting that differs. A field added to
  // CliSettings is checked here only once it has a line of its own.
  EXPECT_EQ(got.ports, want.ports);
  EXPECT_EQ(got.baud, want.baud);
  EXPECT_EQ(got.dataBits, want.dataBits);
  EXPECT_EQ(got.parity, want.parity);
  EXPECT_EQ(got.stopBits, want.stopBits);
  EXPECT_EQ(got.flow, want.flow);
  EXPECT_EQ(got.pacing.lineDelay, want.pacing.lineDelay);
  EXPECT_EQ(got.pacing.charDelay, want.pacing.charDelay);
  EXPECT_EQ(got.file, want.file);
  EXPECT_EQ(got.verbosity, want.verbosity);
  EXPECT_EQ(got.endCutLineFirst, want.endCutLineFirst);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GoodArguments,
    testing::Values(
        // The window's start values: 9600 8N1, XON/XOFF, the pause from the rate, the window's
        // file.
        GoodCase{"Defaults", {"-p", "A"}, With([](CliSettings&) {})},
        GoodCase{"SeveralPorts", {"-p", "A", "--port", "B", "-p", "C"}, With([](CliSettings& s) {
                   // Ports keep the order of the command line, whether given by the short or the
                   // long option.
                   s.ports = {"A", "B", "C"};
                 })},
        GoodCase{"EveryLineSetting",
                 {"-p", "A", "-b", "115200", "--data-bits", "7", "--parity", "even", "--stop-bits",
                  "1.5", "--flow", "rtscts"},
                 With([](CliSettings& s) {
                   s.baud = {br115200};
                   s.dataBits = dbSeven;
                   s.parity = prEven;
                   s.stopBits = sbOne5StopBits;
                   s.flow = CliFlow::RtsCts;
                 })},
        GoodCase{"CaseIgnored",
                 {"-p", "A", "-b", "CUSTOM", "--parity", "Mark", "--flow", "DtrDsr"},
                 With([](CliSettings& s) {
                   // The word "custom" gives the Custom choice at 9600, without the third value
                   // that a typed number outside the list sets in the rows below.
                   s.baud = {brCustom, 9600};
                   s.parity = prMark;
                   s.flow = CliFlow::DtrDsr;
                 })},
        GoodCase{"FlowNone",
                 {"-p", "A", "--flow", "none", "--stop-bits", "2", "--data-bits", "5"},
                 With([](CliSettings& s) {
                   s.flow = CliFlow::None;
                   s.stopBits = sbTwoStopBits;
                   s.dataBits = dbFive;
                 })},
        GoodCase{"LineDelayZeroIsAnOverride",
                 {"-p", "A", "--line-delay", "0"},
                 With([](CliSettings& s) { s.pacing.lineDelay = 0ms; })},
        GoodCase{"Delays",
                 {"-p", "A", "--line-delay", "250", "--char-delay", "3"},
                 With([](CliSettings& s) {
                   // Delays are typed as bare numbers and mean milliseconds.
                   s.pacing.lineDelay = 250ms;
                   s.pacing.charDelay = 3ms;
                 })},
        GoodCase{"LongestDelay", {"-p", "A", "--char-delay", "60000"}, With([](CliSettings& s) {
                   // The upper limit itself is accepted; LineDelayTooLong shows that one more is
                   // refused.
                   s.pacing.charDelay = 60000ms;
                 })},
        GoodCase{"FileAndQuiet", {"PROG.BAS", "-q", "-p", "A"}, With([](CliSettings& s) {
                   // The file name comes before the options here, so its place on the command line
                   // does not matter.
                   s.file = "PROG.BAS";
                   s.verbosity = Verbosity::Quiet;
                 })},
        GoodCase{"Verbose", {"-v", "-p", "A"}, With([](CliSettings& s) {
                   s.verbosity = Verbosity::Verbose;
                 })},
        // Any rate the driver takes: a number outside the list is the Custom choice with that
        // number, and keeps the pause of rate / 100; a number of the list is that choice.
        GoodCase{"RateOutsideTheList", {"-p", "A", "-b", "31250"}, With([](CliSettings& s) {
                   s.baud = {brCustom, 31250, true};
                   // 31250 / 100 is 312.5, and the half millisecond is dropped.
                   s.pacing.lineDelay = 312ms;
                 })},
        GoodCase{"HighRateOutsideTheList",
                 {"-p", "A", "-b", "921600", "--line-delay", "5"},
                 With([](CliSettings& s) {
                   s.baud = {brCustom, 921600, true};
                   // The given delay wins over the rate's own pause, which would be 921600 / 100 =
                   // 9216 ms.
                   s.pacing.lineDelay = 5ms;
                 })},
        GoodCase{"ListedRateWithLeadingZero", {"-p", "A", "-b", "09600"}, With([](CliSettings& s) {
                   // The number is read as decimal in spite of its leading zero, and is matched to
                   // the list by value, not by spelling. It must give the listed choice and not
                   // Custom with 9600.
                   s.baud = {br9600};
                 })},
        GoodCase{"StandardInputAndEndCutLine",
                 {"-", "--end-cut-line", "-p", "A"},
                 With([](CliSettings& s) {
                   // A lone "-" is taken as the file argument and not as an option, and is stored
                   // as typed.
                   s.file = "-";
                   s.endCutLineFirst = true;
                 })},
        // Names are compared by what they lead to: on Linux, letter case counts.
        GoodCase{"PortsDifferingInCase",
                 {"-p", "/dev/ttyUSB0", "-p", "/dev/ttyusb0"},
                 With([](CliSettings& s) {
                   // Both names must survive, in order. SamePortTwice covers the refusal of an
                   // exact repeat.
                   s.ports = {"/dev/ttyUSB0", "/dev/ttyusb0"};
                 })}),
    [](const testing::TestParamInfo<GoodCase>& info) { return std::string(info.param.name); });

TEST(CommandLine, HelpNamesEveryOptionAndExitStatus) {
  const Parsed p = Parse({"--help"});
  EXPECT_EQ(p.result.action, ParsedCommandLine::Action::Exit);
  // Asking for help is no usage error: it ends with the same status as a completed send.
  EXPECT_EQ(p.result.status, ExitStatus::Sent);
  // Each entry must appear in the help text exactly as written. The statuses carry a trailing
  // space, so "64 " is not satisfied by the start of a longer number. The last entry fixes the
  // order in which statuses are listed, and a line break inside that list would make the search
  // fail.
  for (const char* word : {"--port",
                           "--baud",
                           "--data-bits",
                           "--parity",
                           "--stop-bits",
                           "--flow",
                           "--line-delay",
                           "--char-delay",
                           "--list-ports",
                           "--json",
                           "--quiet",
                           "--verbose",
                           "--version",
                           "--end-cut-line",
                           "--wait-for",
                           "--echo",
                           "--reply",
                           "--reply-timeout",
                           "--reply-after",
                           "0 to 60000",
                           "any other whole number",
                           "no pause",
                           "64 ",
                           "65 ",
                           "66 ",
                           "69 ",
                           "70 ",
                           "73 ",
                           "74 ",
                           "130 ",
                           "130, 74, 70, 69, 65, 66, 73, 0"})
    EXPECT_NE(p.out.find(word), std::string::npos) << word;
  EXPECT_EQ(p.err, "");
}

// The long options of a text: "--line-delay" in --help, "\\-\\-line\\-delay" in the man page.
std::set<std::string> LongOptions(std::string text) {
  // The pattern is a backslash followed by a hyphen, so the man page's escaped hyphens become
  // plain ones. Text without such escapes passes through unchanged, which lets one function serve
  // both sources.
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  std::set<std::string> options;
  // A match must end in a letter, so punctuation after an option is left out: "--baud," gives
  // "--baud". The iterator keeps a pointer to this regex, so it has to be a named object that
  // outlives the loop.
  const std::regex option(R"(--[a-z][a-z-]*[a-z])");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
       it != std::sregex_iterator(); ++it)
    options.insert(it->str());
  // A set drops repeats and order, so an option may be mentioned many times and anywhere in either
  // text.
  return options;
}

// The man page and --help name the same options, and say the same of the limits.
TEST(CommandLine, ManPageAndHelpAgree) {
  std::ifstream file(VESKA_MAN_PAGE);
  // Stops here with the path when the page cannot be opened, instead of reporting every option as
  // a difference.
  ASSERT_TRUE(file) << VESKA_MAN_PAGE;
  std::ostringstream man;
  man << file.rdbuf();
  const Parsed help = Parse({"--help"});
  // Equality works both ways: an option found in just one of the two texts fails the test.
  EXPECT_EQ(LongOptions(man.str()), LongOptions(help.out));
  for (const char* fact : {"60000", "custom", "standard input", "no result"}) {
    EXPECT_NE(help.out.find(fact), std::string::npos) << fact;
    EXPECT_NE(man.str().find(fact), std::string::npos) << fact;
  }
}

TEST(CommandLine, VersionIsTheProjectsAndListPortsTakesJson) {
  const Parsed version = Parse({"--version"});
  EXPECT_EQ(version.result.status, ExitStatus::Sent);
  // The literals around VESKA_VERSION are joined at compile time, so the macro must itself be a
  // string literal. The comparison is exact, including the single line end.
  EXPECT_EQ(version.out, "veskasend-cli " VESKA_VERSION "\n");

  const Parsed list = Parse({"--list-ports", "--json"});
  // No port is named here, yet this is no error, unlike the NoPort row. --json is accepted because
  // --list-ports is with it; JsonAlone shows the refusal without.
  EXPECT_EQ(list.result.action, ParsedCommandLine::Action::ListPorts);
  EXPECT_TRUE(list.result.settings.json);
}

}  // namespace
