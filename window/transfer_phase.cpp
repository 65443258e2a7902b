#include "window/transfer_phase.h"

CommandOutcome OutcomeOf(WindowCommand command, TransferPhase phase, bool ending) {
  const bool idle = phase == TransferPhase::Idle;
  switch (command) {
    case WindowCommand::Transfer:
      // The running transfer must stay the port's only user; input still queued when the
      // program was asked to end starts nothing new.
    case WindowCommand::Config:
      // Inert while a transfer runs, though the button keeps its enabled look: the dialog would
      // reconfigure the port under the transfer. Input given during a failing write counts as
      // given during the transfer, so it stays inert until the error box has gone.
      return idle && !ending ? CommandOutcome::Run : CommandOutcome::Ignore;
    case WindowCommand::Close:
      // The transfer goes on to its end (or, when ending, to its next line boundary); the window
      // closes once "Done." or the error box has gone.
      return idle ? CommandOutcome::Run : CommandOutcome::Deferred;
  }
  return CommandOutcome::Ignore;
}

CommandOutcome CommandGate::Admit(WindowCommand command) {
  const CommandOutcome outcome = OutcomeOf(command, phase_, ending_);
  if (outcome == CommandOutcome::Deferred && command == WindowCommand::Close) closeDeferred_ = true;
  return outcome;
}
