// The pause after each line follows from the baud-rate choice.
#include <gtest/gtest.h>

#include <chrono>

#include "transfer/pacing.h"

namespace {

using std::chrono::milliseconds;

// Checks the pause that paces a transfer, first as a table from baud-rate choice to milliseconds
// and then as a real sleep.
struct DelayCase {
  TBaudRate rate;
  int ms;
};

class PacingTable : public testing::TestWithParam<DelayCase> {};

TEST_P(PacingTable, IsTheNominalRateOverAHundred) {
  EXPECT_EQ(PacingDelay(GetParam().rate), milliseconds(GetParam().ms));
}

// The delay is in whole milliseconds, so 110 / 100 gives 1, and brCustom, which names no rate,
// gives 0.
INSTANTIATE_TEST_SUITE_P(AllRates, PacingTable,
                         testing::Values(DelayCase{brCustom, 0}, DelayCase{br110, 1},
                                         DelayCase{br300, 3}, DelayCase{br600, 6},
                                         DelayCase{br1200, 12}, DelayCase{br2400, 24},
                                         DelayCase{br4800, 48}, DelayCase{br9600, 96},
                                         DelayCase{br14400, 144}, DelayCase{br19200, 192},
                                         DelayCase{br38400, 384}, DelayCase{br56000, 560},
                                         DelayCase{br57600, 576}, DelayCase{br115200, 1152},
                                         DelayCase{br128000, 1280}, DelayCase{br256000, 2560}),
                         [](const testing::TestParamInfo<DelayCase>& info) {
                           // Test names may hold only letters and digits here and must differ, so
                           // the enumerator's number serves.
                           return "Rate" + std::to_string(static_cast<int>(info.param.rate));
                         });

TEST(Pause, SleepsAtLeastTheDelay) {
  // The steady clock is not moved by changes to the system time. Only the lower bound is checked,
  // since a busy machine may sleep longer.
  const auto start = std::chrono::steady_clock::now();
  Pause(milliseconds(30));
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(30));
}

}  // namespace
