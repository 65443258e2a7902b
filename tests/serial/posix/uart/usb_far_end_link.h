// The guest's side of the USB far end's request line (see usb_far_end_protocol.h): what reached
// the host end of the adapter, and the unplug and replug of the adapter, asked for over a virtio
// serial port of the guest's (a tty works too), so that it works while the adapter is gone.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class UsbFarEndLink {
 public:
  explicit UsbFarEndLink(const std::string& device);  // throws std::runtime_error
  ~UsbFarEndLink();
  UsbFarEndLink(const UsbFarEndLink&) = delete;
  UsbFarEndLink& operator=(const UsbFarEndLink&) = delete;

  struct LineTimes {
    std::int64_t firstUs;  // when the line's first byte reached the host end
    std::int64_t endUs;    // when its LF did
  };
  struct Report {
    std::string bytes;
    std::vector<LineTimes> lines;  // the lines whose LF is among the bytes
  };
  // What reached the host end since the previous report. Throws when no answer comes.
  Report Collect();
  // The host unplugs the adapter once `lines` more LFs have reached it.
  void UnplugAfter(long lines);
  // The host plugs the adapter in again; throws with the host's reason when it cannot.
  void Replug();
  bool Plugged();

 private:
  // The answer's bytes; asks again (same sequence number) while none comes.
  std::string Ask(const std::string& request);
  void Send(const std::string& line);
  void OpenLine();
  // Takes one whole answer frame out of pending_, if there is one.
  bool TakeFrame(unsigned long& sequence, std::string& payload);
  std::string device_;
  int fd_ = -1;
  unsigned long sequence_ = 0;
  std::string pending_;  // bytes read and not yet taken as a frame
};
