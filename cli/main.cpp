// veskasend-cli: the installer to one device or many from a terminal or a script.
#include <exception>
#include <iostream>

#include "cli/options.h"
#include "cli/port_listing.h"
#include "cli/send_all.h"
#include "cli/stop_signal.h"
#include "cli/terminal.h"
#include "transfer/installer_choice.h"
#include "window/error_text.h"
#include "window/installer_detection.h"
#include "window/installer_status.h"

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
    std::string file = parsed.settings.file;
    if (file.empty()) {
      // The window's choice, made once before any port opens.
      const InstallerChoice choice = DetectInstaller();
      if (choice == InstallerChoice::None) {
        std::cerr << kProgramName << ": " << StatusFor(choice).text << "\n";
        return static_cast<int>(ExitStatus::File);
      }
      file = InstallerFileName(choice);
    }
    const std::atomic<bool>& stop = InstallStopHandlers();
    return static_cast<int>(SendToAll(parsed.settings, file, stop, {std::cout, std::cerr, ProgressTerminal()}));
  } catch (const std::exception& error) {
    std::cerr << kProgramName << ": " << ErrorBoxText(ErrorMessage(error)) << "\n";
    return static_cast<int>(ExitStatus::Internal);
  }
}
