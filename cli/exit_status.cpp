/*
 * Turns the way a run ended into one exit status and the words for it. An exception becomes a
 * status through a chain of type tests, two statuses are merged by their rank in one table, and a
 * status is then turned into its short word. Nothing here keeps state, so the outcomes of several
 * ports can be merged in any order with the same result.
 */
#include "cli/exit_status.h"

#include <array>

#include "serial/com_device.h"
#include "serial/com_error.h"
#include "transfer/reply/device_reply_error.h"
#include "transfer/errors/transfer_errors.h"

namespace {

// The position is the rank, not the number: File (66) stands before Usage (64), and Write (74)
// before Port (69). The last sentence of the help text spells out this order too, so a change here
// needs one there.
constexpr std::array kWorstFirst = {
    ExitStatus::Interrupted, ExitStatus::Write,       ExitStatus::Internal,
    ExitStatus::Port,        ExitStatus::TextRefused, ExitStatus::File,
    ExitStatus::Usage,       ExitStatus::ReplyFile,   ExitStatus::Sent};

// A status that is not in the table would rank behind Sent and so lose every comparison; a new
// enumerator needs its place above.
std::size_t Rank(ExitStatus s) {
  for (std::size_t i = 0; i < kWorstFirst.size(); ++i)
    if (kWorstFirst[i] == s) return i;
  return kWorstFirst.size();
}

}  // namespace

// Port and Write have ranks 3 and 1, so Write is returned whichever side it stands on.
ExitStatus Worse(ExitStatus a, ExitStatus b) { return Rank(a) <= Rank(b) ? a : b; }

ExitStatus StatusOfError(const std::exception& error) {
  if (const auto* port = dynamic_cast<const EComPort*>(&error)) {
    // A failed read counts as a failed write, since sending may have begun by then. This is tested
    // before the stop, so a transfer that fails with the abort code still reports Write.
    const bool transferred = port->Code() == ceWrite || port->Code() == ceRead;
    // A stop that ended the wait for a remote port's server before anything was sent.
    if (!transferred && port->WinCode() == AbortedOperationCode()) return ExitStatus::Interrupted;
    return transferred ? ExitStatus::Write : ExitStatus::Port;
  }
  if (dynamic_cast<const EShortWrite*>(&error)) return ExitStatus::Write;
  // The device did not take the program as sent: it may hold part of it.
  if (dynamic_cast<const EDeviceReply*>(&error)) return ExitStatus::Write;
  if (dynamic_cast<const EInstallerFile*>(&error)) return ExitStatus::File;
  if (dynamic_cast<const EInstallerText*>(&error)) return ExitStatus::TextRefused;
  return ExitStatus::Internal;
}

std::string_view ResultWord(ExitStatus status) {
  // Without a default label a compiler can warn of an enumerator left out; the return below serves
  // values outside the enumeration.
  switch (status) {
    case ExitStatus::Sent:
      return "sent";
    case ExitStatus::Usage:
      return "usage error";
    case ExitStatus::TextRefused:
      return "text refused";
    case ExitStatus::File:
      return "file error";
    case ExitStatus::Port:
      return "port error";
    case ExitStatus::Internal:
      return "failed";
    case ExitStatus::Write:
      return "write failed";
    case ExitStatus::Interrupted:
      return "interrupted";
    case ExitStatus::ReplyFile:
      return "reply not kept";
  }
  return "failed";
}

std::string_view ExitStatusHelp() {
  return "Exit status:\n"
         "  0    sent (to every port)\n"
         "  64   usage: a bad option or value; nothing opened, nothing sent\n"
         "  65   the file's text cannot be sent as it stands; nothing sent\n"
         "  66   the file cannot be read, or neither VESKAC.BAS nor VESKA.BAS is here\n"
         "  69   a port cannot be opened, configured or closed\n"
         "  70   an internal error (out of memory, ...)\n"
         "  73   the --reply file cannot be created (nothing sent) or written to its end\n"
         "  74   a write or read failed or timed out, or the device did not answer a line as\n"
         "       --wait-for or --echo wait for: the device may hold part of the program (see\n"
         "       --end-cut-line); or standard output could not be written\n"
         "  130  interrupted (Ctrl-C, SIGINT, SIGTERM, SIGHUP; Ctrl-Break on Windows)\n"
         "With several ports, the worst outcome of all, in the order 130, 74, 70, 69, 65, 66, 73, 0.\n";
}
