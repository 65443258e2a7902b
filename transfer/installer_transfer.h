// The transfer of the installer file to the device: open, read, send each line with CR LF and a
// pause, send 0x1A, close, report "Done.". Runs on the calling (user-interface) thread.
#pragma once

#include "serial/com_port.h"
#include "transfer/installer_choice.h"
#include "transfer/transfer_host.h"

class InstallerTransfer {
 public:
  InstallerTransfer(TComPort& port, TransferHost& host) : port_(port), host_(host) {}

  // Throws the error of the step that failed; Config is restored on every path.
  // A call while a transfer is running (from nested event processing) does nothing.
  void Run(InstallerChoice choice);
  bool Running() const { return running_; }

 private:
  TComPort& port_;
  TransferHost& host_;
  bool running_ = false;
};
