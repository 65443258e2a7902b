// The UART test program configures and writes to a real serial device. It may only do that
// inside the throw-away QEMU guest that scripts/test-qemu.sh boots, never on a host, where
// /dev/ttyS0 may be the machine's console. This decides, from what the program can see,
// whether it runs there.
#pragma once

#include <optional>
#include <string>

// What the program sees of where it runs.
struct GuestEvidence {
  std::optional<std::string> device;  // from --device=PATH; nothing else picks a device
  std::optional<std::string> marker;  // the guest init's environment marker, if set
  std::string initName;               // /proc/1/comm without its line end
  int parentPid = 0;
  std::string kernelCommandLine;  // /proc/cmdline
};

// The value of the environment marker, the name of the guest's init (its pid 1) and the word
// on the guest kernel's command line; the boot script sets all three.
inline constexpr const char* kGuestMarkerVariable = "VESKA_UART_GUEST";
inline constexpr const char* kGuestMarkerValue = "1";
inline constexpr const char* kGuestInitName = "veskaguest";
inline constexpr const char* kGuestKernelWord = "veska_uart_guest";

// Empty when every sign of the guest is there and a device was named; otherwise why not.
std::string RefusalReason(const GuestEvidence& evidence);

// Reads the evidence of this process; takes --device=PATH out of the arguments.
GuestEvidence GatherEvidence(int& argc, char** argv);
