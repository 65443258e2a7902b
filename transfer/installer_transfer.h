// The transfer of the installer file to the device: open, read, send each line with CR LF and a
// pause, send 0x1A, close. Runs on the calling thread (the window's user-interface thread, or a
// sender's thread of its own for each port).
#pragma once

#include <string>
#include <utility>

#include "serial/com_port.h"
#include "transfer/reply/device_pace.h"
#include "transfer/installer/installer_choice.h"
#include "transfer/installer/installer_wire.h"
#include "transfer/pacing.h"
#include "transfer/transfer_host.h"

class InstallerTransfer {
 public:
  InstallerTransfer(TComPort& port, TransferHost& host) : port_(port), host_(host) {}

  // Opens the port unless it is open, reads the file, sends it and closes the port; returns Sent,
  // or Stopped when the host asked for a stop. The caller says "Done." on Sent: the port is
  // closed by then.
  // Throws the error of the step that failed: EComPort from the port, EInstallerFile when the
  // file cannot be read, EInstallerText when its text cannot be sent as it stands (nothing has
  // been sent then), EShortWrite when a write ended at its time-out with bytes unsent. After a
  // failure the port stays as the failing step left it. When the last write on the open port was
  // cut short, CR LF goes out before the first line.
  // When the host asks for a stop, nothing more is written from the next line boundary on (no
  // 0x1A either; with a char delay the cut line is ended first), a pause under way ends at once,
  // and the port is closed.
  // Not re-entrant: the transfer must stay the port's only user, so a caller whose event
  // processing can run during a write (the window's lamps) refuses a second Run itself.
  TransferOutcome Run(InstallerChoice choice);
  // The same for a file named by the caller, relative to the working directory.
  TransferOutcome Run(const std::string& fileName);
  // The same for a program read and checked before the port opened; several transfers on
  // threads of their own may share one wire, which none of them changes.
  TransferOutcome Run(const InstallerWire& wire);

  // Applies to the transfers that start from now on. With a char delay a stop and a time-out are
  // seen at each byte: a line stopped part-way is ended with its CR LF, so the device does not
  // glue it to whatever the next transfer sends first.
  void SetPacing(const TransferPacing& pacing) { pacing_ = pacing; }
  // True: CR LF goes out before the first line even when this port object cut no write short,
  // for a device that an earlier program left holding a cut line.
  void SetLineEndFirst(bool lineEndFirst) { lineEndFirst_ = lineEndFirst; }
  // Like the pacing, for what is read from the device (the window reads nothing). When the device
  // sets the pace, each line waits for its echo and then its prompt, and the fixed pause is made
  // only when a line delay is set; a device that does not answer so raises EDeviceReply. With a
  // sink, everything the device sends during the transfer and for `afterEnd` after the 0x1A goes
  // there. A port left open by a failed transfer is opened anew when anything is read.
  void SetDevicePace(const DevicePace& pace, ReplySink sink = {}) {
    devicePace_ = pace;
    replySink_ = std::move(sink);
  }

 private:
  // Anything to read from the device (its pace or a sink for its words).
  bool Reads() const;
  // Opens the port, anew when it is left open and something is read.
  void OpenForTransfer();
  // From the open port on: the lines and the 0x1A; the caller closes.
  TransferOutcome Send(const InstallerWire& wire);

  TComPort& port_;
  TransferHost& host_;
  TransferPacing pacing_;
  bool lineEndFirst_ = false;
  DevicePace devicePace_;
  ReplySink replySink_;
};
