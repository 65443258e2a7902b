// veskasend-cli: the installer to one device or many from a terminal or a script.
#include <exception>
#include <iostream>

#include "cli/options.h"
#include "cli/port_listing.h"
#include "cli/reply_output.h"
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
        PrintPortListing(std::cout, parsed.settings.json);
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
    // The reply file before any port opens: one that cannot be created stops everything.
    std::unique_ptr<ReplyOutput> reply;
    if (!parsed.settings.reply.empty()) {
      std::string problem;
      if (!(reply = ReplyOutput::Open(parsed.settings.reply, problem))) {
        std::cerr << kProgramName << ": " << problem << "\n";
        return static_cast<int>(ExitStatus::ReplyFile);
      }
    }
    const std::atomic<bool>& stop = InstallStopHandlers();
    SendOutput output{std::cout, std::cerr, ProgressTerminal(), reply ? reply->Sink() : ReplySink{}};
    ExitStatus status = SendToAll(parsed.settings, file, stop, output);
    if (reply && !reply->Whole()) {
      std::cerr << kProgramName << ": the reply could not be written to its end to " << reply->Where() << "\n";
      status = Worse(status, ExitStatus::ReplyFile);
    }
    return static_cast<int>(status);
  } catch (const std::exception& error) {
    std::cerr << kProgramName << ": " << ErrorBoxText(ErrorMessage(error)) << "\n";
    return static_cast<int>(ExitStatus::Internal);
  }
}
