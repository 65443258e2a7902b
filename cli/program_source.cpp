/*
 * Turns a name into a wire ready to send, or into a status and message. An empty name is first
 * settled by detection, then the file or standard input is loaded; what loading throws ends up in
 * the result instead of reaching the caller.
 */
#include "cli/program_source.h"

#include <new>

#include "cli/options.h"
#include "transfer/errors/error_text.h"
#include "transfer/installer/installer_choice.h"
#include "transfer/installer/installer_detection.h"
#include "transfer/errors/transfer_errors.h"

namespace {

InstallerWire LoadWire(const std::string& name) {
  if (name != kStandardInputName) return LoadInstallerWire(name);
  try {
    return BuildInstallerWire(ReadStandardInput(), "standard input");
  } catch (const std::bad_alloc&) {
    // Renamed here because a bare bad_alloc would not say which input was too much for memory.
    throw EInstallerFile("standard input", EInstallerFile::Kind::OutOfMemory);
  }
}

}  // namespace

LoadedProgram LoadProgram(const std::string& name) {
  LoadedProgram program;
  std::string file = name;
  if (file.empty()) {
    // The window's choice.
    const InstallerChoice choice = DetectInstaller();
    if (choice == InstallerChoice::None) {
      program.status = ExitStatus::File;
      program.error = InstallerFoundText(choice);
      return program;
    }
    file = InstallerFileName(choice);
  }
  try {
    program.wire = LoadWire(file);
  } catch (const std::exception& error) {
    // The wire stays as constructed when loading throws, so status must be looked at before it is
    // used.
    program.status = StatusOfError(error);
    program.error = ErrorText(error);
  }
  return program;
}
