/*
 * Gathers standard input into one string, in chunks of up to 64 KiB until read reports the end,
 * and turns a failed read or oversized input into EInstallerFile.
 */
#include <unistd.h>

#include <cerrno>

#include "cli/program_source.h"
#include "transfer/installer/installer_file.h"
#include "transfer/errors/transfer_errors.h"

std::string ReadStandardInput() {
  std::string content;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n == 0) return content;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EInstallerFile("standard input", errno);
    }
    // Checked before the append, so content never passes the limit; input of exactly the limit is
    // accepted.
    if (content.size() + static_cast<std::size_t>(n) > kInstallerSizeLimit)
      throw EInstallerFile("standard input", EInstallerFile::Kind::TooLarge);
    content.append(buffer, static_cast<std::size_t>(n));
  }
}
