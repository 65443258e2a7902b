// The program's exit statuses, and which outcome of several ports the program reports.
#pragma once

#include <exception>
#include <string_view>

enum class ExitStatus : int {
  Sent = 0,
  Usage = 64,        // a bad option or value, nothing opened
  TextRefused = 65,  // the file's text cannot be sent as it stands, nothing sent
  File = 66,         // the file cannot be read (or neither installer is there), nothing sent
  Port = 69,         // the port cannot be opened, configured or closed
  Internal = 70,     // anything else (out of memory, ...)
  ReplyFile = 73,    // the --reply file cannot be created or written
  Write = 74,        // a write or a read failed or timed out (a port, or standard output), or the
                     // device did not answer a line as asked: it may hold part of the program
  Interrupted = 130  // Ctrl-C, SIGINT, SIGTERM or SIGHUP (Ctrl-Break on Windows)
};

// The worse of two outcomes, in the order (worst first) interrupted, write, internal, port,
// text refused, file, reply file, sent: a device holding part of a program needs a look before
// one that got nothing.
ExitStatus Worse(ExitStatus a, ExitStatus b);

// The status of the error a port's run ended with (EComPort by its failure number, EShortWrite,
// EInstallerFile, EInstallerText, anything else Internal).
ExitStatus StatusOfError(const std::exception& error);

// The word of the results table: "sent", "write failed", "port error", ...
std::string_view ResultWord(ExitStatus status);

// What --help prints under "Exit status".
std::string_view ExitStatusHelp();
