#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>

#include "cli/program_source.h"
#include "transfer/installer/installer_file.h"
#include "transfer/errors/transfer_errors.h"

std::string ReadStandardInput() {
  // The bytes as they come: no CR LF folding, no stop at a Ctrl-Z.
  _setmode(_fileno(stdin), _O_BINARY);
  std::string content;
  char buffer[64 * 1024];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, stdin);
    if (content.size() + n > kInstallerSizeLimit)
      throw EInstallerFile("standard input", EInstallerFile::Kind::TooLarge);
    content.append(buffer, n);
    if (n < sizeof buffer) {
      if (std::ferror(stdin)) throw EInstallerFile("standard input", errno != 0 ? errno : EIO);
      return content;
    }
  }
}
