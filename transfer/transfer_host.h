// What the installer transfer needs from the window that runs it.
#pragma once

#include <cstddef>

class TransferHost {
 public:
  virtual ~TransferHost() = default;
  // Inert: a press of Config does nothing, though the button keeps its enabled look.
  virtual void SetConfigInert(bool inert) = 0;
  // The line about to be sent, counted from 1, of the installer's lines; before its write.
  virtual void ShowProgress(std::size_t line, std::size_t lines) = 0;
  // The modal completion box "Done."; returns when the user has dismissed it.
  virtual void ShowDone() = 0;
  // Asked before each line's write and before the final 0x1A: true when the program is to end
  // now (a signal), so the transfer stops between two lines rather than run to its end.
  virtual bool StopRequested() const { return false; }
  // How far the transfer is: once when the file has been read (nothing sent yet) and after each
  // line's write. Bytes count the line ends; the final 0x1A is not counted.
  struct Tally {
    std::size_t linesSent = 0;
    std::size_t lines = 0;
    std::size_t bytesSent = 0;
    std::size_t bytes = 0;
  };
  virtual void ShowTally(const Tally&) {}
};
