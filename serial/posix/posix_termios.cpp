#include "serial/posix/posix_termios.h"

namespace {

#ifndef CMSPAR
#define CMSPAR 0  // no mark/space parity on this system: the read-back then refuses it
#endif
#ifndef CRTSCTS
#define CRTSCTS 0
#endif

constexpr tcflag_t kDecidedControlFlags = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
constexpr tcflag_t kDecidedInputFlags = IXON | IXOFF | IXANY | INPCK;

}  // namespace

bool ApplyLineStateToTermios(const LineState& s, termios& t) {
  tcflag_t size = 0;
  switch (s.ByteSize) {
    case 5:
      size = CS5;
      break;
    case 6:
      size = CS6;
      break;
    case 7:
      size = CS7;
      break;
    case 8:
      size = CS8;
      break;
    default:
      return false;
  }
  tcflag_t parity = 0;
  switch (s.Parity) {
    case 0:
      break;
    case 1:
      parity = PARENB | PARODD;
      break;
    case 2:
      parity = PARENB;
      break;
    case 3:
    case 4:
      if (CMSPAR == 0) return false;
      parity = PARENB | CMSPAR | (s.Parity == 3 ? PARODD : 0);
      break;
    default:
      return false;
  }
  if (s.StopBits > 2) return false;

  // Raw: no echo, no line editing, no signals, no output processing, no byte translation.
  t.c_iflag &=
      ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IGNPAR | kDecidedInputFlags);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~kDecidedControlFlags;

  t.c_cflag |= size | parity | CREAD | CLOCAL;
  // 1.5 stop bits are sent as 2: a receiver expecting 1.5 still sees a whole stop time.
  if (s.StopBits != 0) t.c_cflag |= CSTOPB;
  if (s.fOutxCtsFlow || s.fRtsControl == 2) t.c_cflag |= CRTSCTS;
  if (s.fParity) t.c_iflag |= INPCK;
  // Never IXANY: any received byte (an echo, say) would restart output held by XOFF.
  if (s.fOutX) t.c_iflag |= IXON;
  if (s.fInX) t.c_iflag |= IXOFF;
  t.c_cc[VSTART] = static_cast<cc_t>(s.XonChar);
  t.c_cc[VSTOP] = static_cast<cc_t>(s.XoffChar);
  // Reads, were there any, return at once with what is queued.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return true;
}

bool TermiosKeptLineState(const termios& wanted, const termios& actual) {
  if ((wanted.c_cflag & kDecidedControlFlags) != (actual.c_cflag & kDecidedControlFlags))
    return false;
  if ((wanted.c_iflag & kDecidedInputFlags) != (actual.c_iflag & kDecidedInputFlags)) return false;
  const bool softwareFlow = (wanted.c_iflag & (IXON | IXOFF)) != 0;
  if (softwareFlow &&
      (wanted.c_cc[VSTART] != actual.c_cc[VSTART] || wanted.c_cc[VSTOP] != actual.c_cc[VSTOP]))
    return false;
  return true;
}

// Handshake modes cannot be left to a POSIX driver for DTR; the line is simply kept on, as
// it is for RTS toggling, where the transmitter must be enabled whenever we send.
bool WantsDtr(const LineState& s) { return s.fDtrControl != 0; }
bool WantsRts(const LineState& s) { return s.fRtsControl != 0; }
