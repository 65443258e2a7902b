/* Modem lines for a pseudo-terminal, for the Windows tests under Wine (LD_PRELOAD).
 *
 * A pseudo-terminal has no modem lines, so Wine's GetCommModemStatus fails there and its
 * WaitCommEvent never reports anything. Where the real ioctl fails with ENOTTY, this answers as a
 * cable with every input line up would: TIOCMGET gives DSR, CTS, CD and DTR; setting lines is
 * accepted; the interrupt counters stay at zero; a wait for a line change is interrupted at once,
 * as if a signal had arrived. Every other call, and every call that works, is the real one. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <string.h>
#include <sys/ioctl.h>
#include <linux/serial.h>
#include <time.h>

typedef int (*ioctl_fn)(int, unsigned long, ...);

int ioctl(int fd, unsigned long request, ...) {
  static ioctl_fn real;
  va_list args;
  void *arg;
  int result;
  if (!real) real = (ioctl_fn)dlsym(RTLD_NEXT, "ioctl");
  va_start(args, request);
  arg = va_arg(args, void *);
  va_end(args);
  result = real(fd, request, arg);
  if (result != -1 || errno != ENOTTY) return result;
  switch (request) {
    case TIOCMGET:
      *(int *)arg = TIOCM_DSR | TIOCM_CTS | TIOCM_CD | TIOCM_DTR;
      return 0;
    case TIOCMBIS:
    case TIOCMBIC:
    case TIOCMSET:
      return 0;
    case TIOCGICOUNT:
      memset(arg, 0, sizeof(struct serial_icounter_struct));
      return 0;
    case TIOCMIWAIT: {
      /* No line ever changes: the waiter is woken as by a signal, after a short nap so that a
       * caller retrying at once does not spin. */
      const struct timespec nap = {0, 20 * 1000 * 1000};
      nanosleep(&nap, 0);
      errno = EINTR;
      return -1;
    }
    default:
      errno = ENOTTY;
      return -1;
  }
}
