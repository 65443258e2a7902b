// The program to send, read and checked once before any port opens: the file named, the
// window's choice (VESKAC.BAS, else VESKA.BAS), or standard input for "-".
#pragma once

#include <string>

#include "cli/exit_status.h"
#include "transfer/installer/installer_wire.h"

struct LoadedProgram {
  InstallerWire wire;
  ExitStatus status = ExitStatus::Sent;  // File or TextRefused when it cannot be sent
  std::string error;                     // the message, empty when loaded
};

// name: as the command line gave it (empty: the window's choice).
LoadedProgram LoadProgram(const std::string& name);

// All of standard input, refused past kInstallerSizeLimit. Throws EInstallerFile (naming
// "standard input") when it cannot be read.
std::string ReadStandardInput();
