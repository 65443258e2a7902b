// The line-state record and the time-out record built from the settings.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "serial/line_state.h"

namespace {

// Pins the start record with literal values, then checks changed settings as differences from it.
// The row tests below build their expected record by calling BuildLineState on default settings,
// so they prove only what a change does; this test alone ties the defaults to fixed numbers, and a
// new default must be entered here. The time-out tests go from settings to CommTimeouts, then to a
// limit in milliseconds, then to an optional deadline. The tests share no state, so they can run
// in any order.
TEST(BuildLineState, StartSettingsColumn) {
  LineState expected;
  expected.DCBlength = 28;
  expected.BaudRate = 9600;
  expected.fBinary = 1;
  expected.fParity = 0;
  expected.fOutxCtsFlow = 0;
  expected.fOutxDsrFlow = 0;
  expected.fDtrControl = 1;
  expected.fDsrSensitivity = 0;
  expected.fTXContinueOnXoff = 0;
  expected.fOutX = 1;
  expected.fInX = 1;
  expected.fErrorChar = 0;
  expected.fNull = 1;
  expected.fRtsControl = 0;
  expected.fAbortOnError = 0;
  // A quarter of the input buffer size; the XonXoffLimitsFollowInputSize row shows the same rule
  // with another size.
  expected.XonLim = 256;
  expected.XoffLim = 256;
  expected.ByteSize = 8;
  expected.Parity = 0;
  expected.StopBits = 0;
  expected.XonChar = 0x11;
  expected.XoffChar = 0x13;
  expected.ErrorChar = 0;
  expected.EofChar = 0;
  expected.EvtChar = 0;
  EXPECT_EQ(BuildLineState(ComSettings{}), expected);
}

// One row per case: a change to the start settings and the fields it must give.
struct RowCase {
  // Becomes part of the generated test's name, so it must be unique among the rows and hold only
  // letters, digits and underscores.
  std::string name;
  // Gets fresh default settings, so a row names only what it changes and no row sees another's
  // change.
  std::function<void(ComSettings&)> change;
  std::function<void(LineState&)> expect;  // applied to the start record
};
// Names the case in test listings (ctest takes them from there).
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

// Empty because the row is the whole input; each RowCase becomes a test of its own that can fail
// or be filtered alone.
class BuildLineStateRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(BuildLineStateRows, FieldsFollowSettings) {
  ComSettings s;
  GetParam().change(s);
  LineState expected = BuildLineState(ComSettings{});
  GetParam().expect(expected);
  // Compares the records as a whole, so a setting that also disturbs an unrelated field fails its
  // row, not just one that misses its own field.
  EXPECT_EQ(BuildLineState(s), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BuildLineStateRows,
    ::testing::Values(
        RowCase{"CustomRateUsesCustomBaudRate",
                [](ComSettings& s) {
                  s.baudRate = brCustom;
                  // The custom rate passes through as the number itself. The next row leaves it
                  // alone and gets 9600, its start value.
                  s.customBaudRate = 31250;
                },
                [](LineState& d) { d.BaudRate = 31250; }},
        RowCase{"CustomRateStartValue", [](ComSettings& s) { s.baudRate = brCustom; },
                [](LineState& d) { d.BaudRate = 9600; }},
        RowCase{"NonStandardRate", [](ComSettings& s) { s.baudRate = br56000; },
                [](LineState& d) { d.BaudRate = 56000; }},
        RowCase{"SevenBitsMarkParityTwoStops",
                [](ComSettings& s) {
                  s.dataBits = dbSeven;
                  s.parity.bits = prMark;
                  s.stopBits = sbTwoStopBits;
                },
                [](LineState& d) {
                  d.ByteSize = 7;
                  d.Parity = 3;
                  // StopBits is a code and not a count: 0 is one stop bit, 1 is one and a half, 2
                  // is two.
                  d.StopBits = 2;
                }},
        RowCase{"FiveBitsSpaceOneAndAHalf",
                [](ComSettings& s) {
                  s.dataBits = dbFive;
                  s.parity.bits = prSpace;
                  s.stopBits = sbOne5StopBits;
                },
                [](LineState& d) {
                  d.ByteSize = 5;
                  d.Parity = 4;
                  d.StopBits = 1;
                }},
        RowCase{"CheckWithoutReplaceNoErrorChar",
                [](ComSettings& s) {
                  s.parity.check = true;
                  // A replacement character alone has no effect: with replace off, fErrorChar and
                  // ErrorChar must both stay 0.
                  s.parity.replaceChar = u'?';
                },
                [](LineState& d) { d.fParity = 1; }},
        RowCase{"ReplaceWithoutCheckNoErrorChar",
                [](ComSettings& s) {
                  // The reverse case. Replacing needs the parity check as well, so the expected
                  // record is the start record unchanged.
                  s.parity.replace = true;
                  s.parity.replaceChar = u'?';
                },
                [](LineState&) {}},
        RowCase{"CheckAndReplaceGiveErrorChar",
                [](ComSettings& s) {
                  s.parity.check = s.parity.replace = true;
                  // Wider than a byte on purpose: U+013F keeps only its low 8 bits, 0x3F, in
                  // ErrorChar.
                  s.parity.replaceChar = u'\u013F';
                },
                [](LineState& d) {
                  d.fParity = 1;
                  d.fErrorChar = 1;
                  d.ErrorChar = 0x3F;
                }},
        RowCase{"HardwarePreset",
                [](ComSettings& s) { WriteFlowControlPreset(s.flowControl, fcHardware); },
                [](LineState& d) {
                  d.fRtsControl = 2;
                  d.fOutxCtsFlow = 1;
                  // The start settings have XON/XOFF on both ways, so the preset must switch it
                  // off as well as turn RTS/CTS on. DTR is not listed and so must keep its start
                  // value.
                  d.fOutX = 0;
                  d.fInX = 0;
                }},
        RowCase{"DtrAndRtsModes",
                [](ComSettings& s) {
                  s.flowControl.controlDTR = dtrHandshake;
                  s.flowControl.controlRTS = rtsToggle;
                },
                [](LineState& d) {
                  d.fDtrControl = 2;
                  d.fRtsControl = 3;
                }},
        RowCase{"DsrFlags",
                [](ComSettings& s) {
                  s.flowControl.outDSRFlow = true;
                  s.flowControl.dsrSensitivity = true;
                  s.flowControl.txContinueOnXoff = true;
                },
                [](LineState& d) {
                  d.fOutxDsrFlow = 1;
                  d.fDsrSensitivity = 1;
                  d.fTXContinueOnXoff = 1;
                }},
        RowCase{"CharactersLow8Bits",
                [](ComSettings& s) {
                  // The three characters are cut to their low byte: 0x0151 gives 0x51, 0x0253
                  // gives 0x53 and 0x300A gives 0x0A.
                  s.flowControl.xonChar = u'\u0151';
                  s.flowControl.xoffChar = u'\u0253';
                  s.eventChar = u'\u300A';
                },
                [](LineState& d) {
                  d.XonChar = 0x51;
                  d.XoffChar = 0x53;
                  d.EvtChar = 0x0A;
                }},
        RowCase{"DiscardNullOff", [](ComSettings& s) { s.discardNull = false; },
                [](LineState& d) { d.fNull = 0; }},
        RowCase{"XonXoffLimitsFollowInputSize", [](ComSettings& s) { s.buffer.inputSize = 4098; },
                [](LineState& d) { d.XonLim = d.XoffLim = 1024; }}),
    [](const auto& info) { return info.param.name; });

// The last two values are the write multiplier, 100 ms a byte, and the write constant, 1000 ms;
// the write time-out tests below build on them.
TEST(BuildCommTimeouts, StartValuesMinusOneIsLargest) {
  const CommTimeouts t = BuildCommTimeouts(TimeoutSettings{});
  EXPECT_EQ(t, (CommTimeouts{0xFFFFFFFFu, 0, 0, 100, 1000}));
}

TEST(WriteTimeout, MultiplierTimesBytesPlusConstant) {
  const CommTimeouts start = BuildCommTimeouts(TimeoutSettings{});
  // 100 * 30 + 1000 = 4000.
  EXPECT_EQ(WriteTimeoutMs(start, 30), 4000u);
  EXPECT_EQ(WriteTimeoutMs(start, 1), 1100u);
  // With multiplier and constant both 0 the result is 0 whatever the byte count, which
  // WriteDeadline takes as no limit.
  EXPECT_EQ(WriteTimeoutMs(CommTimeouts{0, 0, 0, 0, 0}, 1000), 0u);
  // The largest values do not wrap around.
  EXPECT_EQ(WriteTimeoutMs(CommTimeouts{0, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu}, 2),
            3ull * 0xFFFFFFFFull);
}

TEST(WriteTimeout, DeadlineOnlyForALimitWithinAYear) {
  using std::chrono::milliseconds;
  // A fixed point instead of the current time, so the distances come out exact on each run.
  const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  struct Case {
    CommTimeouts timeouts;
    std::uint64_t bytes;
    // Empty means the write gets no deadline, either because the limit is 0 or because it is
    // longer than a year.
    std::optional<milliseconds> after;  // the deadline's distance from the start
  };
  const Case cases[] = {
      {BuildCommTimeouts(TimeoutSettings{}), 30, milliseconds(4000)},
      {CommTimeouts{0, 0, 0, 0, 0}, 1000, std::nullopt},  // no limit set
      {CommTimeouts{0, 0, 0, 0, 1}, 0, milliseconds(1)},
      {CommTimeouts{0, 0, 0, 0, 0xFFFFFFFFu}, 1, milliseconds(0xFFFFFFFFull)},  // 49.7 days
      {CommTimeouts{0, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu}, 40, std::nullopt},      // over 5 years
  };
  for (const Case& c : cases) {
    const auto deadline = WriteDeadline(c.timeouts, c.bytes, start);
    // Stops the test on a mismatch, so the next line never reads an empty c.after.
    ASSERT_EQ(deadline.has_value(), c.after.has_value()) << c.bytes;
    if (deadline) EXPECT_EQ(*deadline - start, *c.after) << c.bytes;
  }
}

}  // namespace
