// Where the main window stands with a transfer, and what each command does there. Input reaches
// the window while a transfer runs (at every lamp change, and once more before the error box of
// a failed one), so what may run at those moments is decided here and nowhere else.
#pragma once

enum class TransferPhase {
  Idle,              // no transfer
  Sending,           // from the press of Transfer until the transfer has returned, "Done." included
  ReportingFailure,  // the transfer failed: input given meanwhile is taken, then the error box
                     // shows
};

enum class WindowCommand {
  Transfer,  // the Transfer button
  Config,    // the Config button
  Close,     // the Close button, the close box, Alt+F4, and an end request from outside
};

enum class CommandOutcome {
  Run,       // now
  Ignore,    // not at all: the command is dropped
  Deferred,  // recorded, and carried out once the transfer's outcome has been shown
};

// The rule. ending: the program has been asked to end (a signal), so nothing new starts.
CommandOutcome OutcomeOf(WindowCommand command, TransferPhase phase, bool ending);

// The window's one record of it: the phase, a close waiting for the transfer, and an end asked
// for. The transfer itself keeps none of this; it asks its host whether to stop.
class CommandGate {
 public:
  TransferPhase Phase() const { return phase_; }
  bool Ending() const { return ending_; }
  bool CloseDeferred() const { return closeDeferred_; }

  // What the command does now; a deferred close is recorded.
  CommandOutcome Admit(WindowCommand command);
  // From now on nothing new starts, and a running transfer stops at its next line boundary.
  void RequestEnd() { ending_ = true; }

  // A transfer in progress: Sending while in scope, Idle again on every path out.
  class Transfer {
   public:
    explicit Transfer(CommandGate& gate) : gate_(gate) { gate_.phase_ = TransferPhase::Sending; }
    ~Transfer() { gate_.phase_ = TransferPhase::Idle; }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    // The transfer has returned with an error, which is about to be shown.
    void Failed() { gate_.phase_ = TransferPhase::ReportingFailure; }

   private:
    CommandGate& gate_;
  };

 private:
  TransferPhase phase_ = TransferPhase::Idle;
  bool closeDeferred_ = false;
  bool ending_ = false;
};
