// veskasend-cli: the installer to one device or many from a terminal or a script.
#include <exception>
#include <iostream>

#include "cli/options.h"
#include "cli/port_listing.h"
#include "cli/program_source.h"
#include "cli/send_all.h"
#include "cli/stop_request.h"
#include "cli/stop_signal.h"
#include "cli/terminal.h"
#include "transfer/error_text.h"

int main(int argc, char** argv) {
  try {
    const ParsedCommandLine parsed = ParseCommandLine(argc, argv, std::cout, std::cerr);
    switch (parsed.action) {
      case ParsedCommandLine::Action::Exit:
        return static_cast<int>(parsed.status);
      case ParsedCommandLine::Action::ListPorts:
        PrintPortListing(std::cout, std::cerr, parsed.settings.json);
        return std::cout.flush() ? 0 : static_cast<int>(ExitStatus::Internal);
      case ParsedCommandLine::Action::Send:
        break;
    }
    // The program is read, decoded and checked once, before any port opens: a file that cannot
    // be sent touches no device. Until the ports open, Ctrl-C ends the program as it does any
    // other: there is nothing to put back.
    const LoadedProgram program = LoadProgram(parsed.settings.file);
    if (!program.error.empty()) {
      std::cerr << kProgramName << ": " << program.error << "\n";
      return static_cast<int>(program.status);
    }
    StopRequest stop(InstallStopHandlers());
    return static_cast<int>(SendToAll(parsed.settings, program.wire, stop, {std::cout, std::cerr, ProgressTerminal()}));
  } catch (const std::exception& error) {
    std::cerr << kProgramName << ": " << ErrorText(error) << "\n";
    return static_cast<int>(ExitStatus::Internal);
  }
}
