// veskasend-cli: the installer to one device or many from a terminal or a script.
#include <exception>
#include <memory>
#include <iostream>

#include "cli/options.h"
#include "cli/port_listing.h"
#include "cli/program_source.h"
#include "cli/reply_output.h"
#include "cli/send_all.h"
#include "cli/stop_request.h"
#include "cli/stop_signal.h"
#include "cli/terminal.h"
#include "transfer/errors/error_text.h"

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
    // The reply file before any port opens: one that cannot be created stops everything.
    std::unique_ptr<ReplyOutput> reply;
    if (!parsed.settings.reply.empty()) {
      std::string problem;
      if (!(reply = ReplyOutput::Open(parsed.settings.reply, problem))) {
        std::cerr << kProgramName << ": " << problem << "\n";
        return static_cast<int>(ExitStatus::ReplyFile);
      }
    }
    StopRequest stop(InstallStopHandlers());
    SendOutput output{std::cout, std::cerr, ProgressTerminal(),
                      reply ? reply->Sink() : ReplySink{}};
    ExitStatus status = SendToAll(parsed.settings, program.wire, stop, output);
    if (reply && !reply->Whole()) {
      std::cerr << kProgramName << ": the reply could not be written to its end to "
                << reply->Where() << "\n";
      status = Worse(status, ExitStatus::ReplyFile);
    }
    return static_cast<int>(status);
  } catch (const std::exception& error) {
    std::cerr << kProgramName << ": " << ErrorText(error) << "\n";
    return static_cast<int>(ExitStatus::Internal);
  }
}
