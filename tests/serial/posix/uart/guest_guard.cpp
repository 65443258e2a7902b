/*
 * Collects what the process can see of its surroundings and, in a separate step, judges it, so the
 * judgement can be tested with made-up evidence. All the signs must hold; the first that fails
 * supplies the reason. Missing evidence stays unset or empty and so leads to refusal.
 */
#include "guest_guard.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

namespace {

// A file that cannot be read gives an empty string, which matches neither the init name nor the
// kernel word.
std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Compares whole words split at blanks, tabs and line ends, so "xveska_uart_guest=0" does not
// count as the kernel word.
bool HasWord(std::string_view line, std::string_view word) {
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t end = line.find_first_of(" \t\n", at);
    const std::string_view token =
        line.substr(at, end == std::string_view::npos ? line.npos : end - at);
    if (token == word) return true;
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return false;
}

}  // namespace

std::string RefusalReason(const GuestEvidence& e) {
  if (!e.device || e.device->empty()) return "no device named (--device=PATH)";
  if (!e.marker || *e.marker != kGuestMarkerValue)
    return std::string("not started by the guest init (") + kGuestMarkerVariable + " unset)";
  if (e.initName != kGuestInitName)
    return "process 1 is \"" + e.initName + "\", not the guest init";
  if (e.parentPid != 1) return "not a child of the guest init";
  if (!HasWord(e.kernelCommandLine, kGuestKernelWord)) return "not the guest kernel";
  return {};
}

// Closes the gap in argv in place: kept never passes i, so no argument is overwritten before it is
// read. If --device= is repeated, the last one wins.
GuestEvidence GatherEvidence(int& argc, char** argv) {
  GuestEvidence e;
  constexpr std::string_view kDevice = "--device=";
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.substr(0, kDevice.size()) == kDevice)
      e.device = std::string(arg.substr(kDevice.size()));
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;
  if (const char* value = std::getenv(kGuestMarkerVariable)) e.marker = value;
  e.initName = ReadFile("/proc/1/comm");
  while (!e.initName.empty() && (e.initName.back() == '\n')) e.initName.pop_back();
  e.parentPid = static_cast<int>(getppid());
  e.kernelCommandLine = ReadFile("/proc/cmdline");
  return e;
}
