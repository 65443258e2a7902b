// The transfer of the installer file to the device: open, read, send each line with CR LF and a
// pause, send 0x1A, close, report "Done.". Runs on the calling (user-interface) thread.
#pragma once

#include <string>
#include <utility>

#include "serial/com_port.h"
#include "transfer/device_pace.h"
#include "transfer/installer_choice.h"
#include "transfer/pacing.h"
#include "transfer/transfer_host.h"

class InstallerTransfer {
 public:
  InstallerTransfer(TComPort& port, TransferHost& host) : port_(port), host_(host) {}

  // Throws the error of the step that failed: EComPort from the port, EInstallerFile when the
  // file cannot be read, EInstallerText when its text cannot be sent as it stands (nothing has
  // been sent then), EShortWrite when a write ended at its time-out with bytes unsent. After a
  // failure the port stays as the failing step left it. When the last write on the open port was
  // cut short, CR LF goes out before the first line.
  // When the host asks for a stop, nothing more is written from the next line boundary on (no
  // 0x1A either), the port is closed and Run returns without "Done.".
  // Not re-entrant: the transfer must stay the port's only user, so a caller whose event
  // processing can run during a write (the window's lamps) refuses a second Run itself.
  void Run(InstallerChoice choice);
  // The same for a file named by the caller, relative to the working directory.
  void Run(const std::string& fileName);

  // Applies to the transfers that start from now on. With a char delay a stop and a time-out are
  // seen at each byte: a line stopped part-way is ended with its CR LF, so the device does not
  // glue it to whatever the next transfer sends first.
  void SetPacing(const TransferPacing& pacing) { pacing_ = pacing; }
  // The same, for what is read from the device (the window reads nothing). When the device sets
  // the pace, each line waits for its echo and then its prompt, and the fixed pause is made only
  // when a line delay is set; a device that does not answer so raises EDeviceReply. With a sink,
  // everything the device sends during the transfer and for `afterEnd` after the 0x1A goes there.
  // A port left open by a failed transfer is opened anew when anything is read.
  void SetDevicePace(const DevicePace& pace, ReplySink sink = {}) {
    devicePace_ = pace;
    replySink_ = std::move(sink);
  }

 private:
  TComPort& port_;
  TransferHost& host_;
  TransferPacing pacing_;
  DevicePace devicePace_;
  ReplySink replySink_;
};
