// What each command does in each phase of a transfer, and the gate that keeps the phase.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "window/transfer_phase.h"

namespace {

using enum TransferPhase;
using enum WindowCommand;
using Outcome = CommandOutcome;

// One row: the command, the phase and end request it meets, and the expected outcome. The name
// becomes part of the test's name.
struct PhaseCase {
  const char* name;
  WindowCommand command;
  TransferPhase phase;
  bool ending;
  CommandOutcome outcome;
};

// All 18 combinations of three commands, three phases and the end request. The request alters just
// two results: Transfer and Config when idle go from Run to Ignore. Close depends on the phase
// alone.
const PhaseCase kPhaseCases[] = {
    {"TransferWhenIdle", Transfer, Idle, false, Outcome::Run},
    {"TransferWhileSending", Transfer, Sending, false, Outcome::Ignore},
    {"TransferWhileReportingFailure", Transfer, ReportingFailure, false, Outcome::Ignore},
    {"TransferWhenIdleAndEnding", Transfer, Idle, true, Outcome::Ignore},
    {"TransferWhileSendingAndEnding", Transfer, Sending, true, Outcome::Ignore},
    {"TransferWhileReportingFailureAndEnding", Transfer, ReportingFailure, true, Outcome::Ignore},
    {"ConfigWhenIdle", Config, Idle, false, Outcome::Run},
    {"ConfigWhileSending", Config, Sending, false, Outcome::Ignore},
    {"ConfigWhileReportingFailure", Config, ReportingFailure, false, Outcome::Ignore},
    {"ConfigWhenIdleAndEnding", Config, Idle, true, Outcome::Ignore},
    {"ConfigWhileSendingAndEnding", Config, Sending, true, Outcome::Ignore},
    {"ConfigWhileReportingFailureAndEnding", Config, ReportingFailure, true, Outcome::Ignore},
    {"CloseWhenIdle", Close, Idle, false, Outcome::Run},
    {"CloseWhileSending", Close, Sending, false, Outcome::Deferred},
    {"CloseWhileReportingFailure", Close, ReportingFailure, false, Outcome::Deferred},
    {"CloseWhenIdleAndEnding", Close, Idle, true, Outcome::Run},
    {"CloseWhileSendingAndEnding", Close, Sending, true, Outcome::Deferred},
    {"CloseWhileReportingFailureAndEnding", Close, ReportingFailure, true, Outcome::Deferred},
};

class PhaseTable : public testing::TestWithParam<PhaseCase> {};

TEST_P(PhaseTable, DecidesWhatTheCommandDoes) {
  const PhaseCase& c = GetParam();
  // Asks the rule directly, without a gate, so no earlier command can influence a row.
  EXPECT_EQ(OutcomeOf(c.command, c.phase, c.ending), c.outcome);
}

INSTANTIATE_TEST_SUITE_P(Commands, PhaseTable, testing::ValuesIn(kPhaseCases),
                         [](const testing::TestParamInfo<PhaseCase>& info) {
                           // GoogleTest requires these names to be unique and made of letters,
                           // digits and underscores, so a new row needs a name of that kind.
                           return std::string(info.param.name);
                         });

// A close that must wait is remembered, however many come; one asked for when idle is not.
TEST(CommandGate, RecordsOnlyACloseThatMustWait) {
  CommandGate gate;
  EXPECT_EQ(gate.Admit(Close), Outcome::Run);
  EXPECT_FALSE(gate.CloseDeferred());
  {
    // Marks the gate as sending for as long as it lives. The qualified name is needed because
    // plain Transfer is the command here.
    CommandGate::Transfer running(gate);
    EXPECT_EQ(gate.Admit(Transfer), Outcome::Ignore);
    // The refused Transfer leaves no trace; only a Close is remembered.
    EXPECT_FALSE(gate.CloseDeferred());
    EXPECT_EQ(gate.Admit(Close), Outcome::Deferred);
    EXPECT_EQ(gate.Admit(Close), Outcome::Deferred);
  }
  // The record outlives the transfer, so the close can still be carried out once the gate is idle.
  EXPECT_TRUE(gate.CloseDeferred());
  EXPECT_EQ(gate.Admit(Close), Outcome::Run);
}

// The phase goes back to Idle on every way out of a transfer, an error's included.
TEST(CommandGate, ATransferEndsIdleOnEveryPath) {
  CommandGate gate;
  {
    CommandGate::Transfer running(gate);
    EXPECT_EQ(gate.Phase(), Sending);
  }
  EXPECT_EQ(gate.Phase(), Idle);
  try {
    CommandGate::Transfer running(gate);
    running.Failed();
    EXPECT_EQ(gate.Phase(), ReportingFailure);
    // Unwinding destroys running before the handler is entered, which is why the handler already
    // finds the gate idle.
    throw std::runtime_error("box");
  } catch (const std::runtime_error&) {
    EXPECT_EQ(gate.Phase(), Idle);
  }
  EXPECT_EQ(gate.Admit(Config), Outcome::Run);
}

// Once the end has been asked for, nothing new starts and it stays so.
TEST(CommandGate, AnEndRequestStopsNewCommandsForGood) {
  CommandGate gate;
  EXPECT_FALSE(gate.Ending());
  gate.RequestEnd();
  EXPECT_TRUE(gate.Ending());
  EXPECT_EQ(gate.Admit(Transfer), Outcome::Ignore);
  EXPECT_EQ(gate.Admit(Config), Outcome::Ignore);
  // Ending does not block Close when idle; otherwise the window could not be closed after an end
  // request.
  EXPECT_EQ(gate.Admit(Close), Outcome::Run);
  EXPECT_TRUE(gate.Ending());
}

}  // namespace
