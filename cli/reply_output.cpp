/*
 * Opens the place for a device's reply, hands out a sink that writes to it, and closes or flushes
 * it at the end. The sink holds a pointer to this object, which must therefore outlive it.
 */
#include "cli/reply_output.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "serial/win32/win32_api.h"
#endif

std::unique_ptr<ReplyOutput> ReplyOutput::Open(const std::string& where, std::string& problem) {
  if (where == "-") {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    // Plain new, because the constructor is private and make_unique could not call it.
    return std::unique_ptr<ReplyOutput>(new ReplyOutput(stdout, false, "standard output"));
  }
#ifdef _WIN32
  std::wstring wide;
  std::FILE* file = WideFromUtf8Strict(where, wide) ? _wfopen(wide.c_str(), L"wb") : nullptr;
#else
  std::FILE* file = std::fopen(where.c_str(), "wb");
#endif
  if (!file) {
    problem = "cannot create the reply file " + where + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<ReplyOutput>(new ReplyOutput(file, true, where));
}

ReplyOutput::~ReplyOutput() {
  // Standard output belongs to the whole program, so it is flushed but left open.
  if (owned_)
    std::fclose(file_);
  else
    std::fflush(file_);
}

ReplySink ReplyOutput::Sink() {
  return [this](std::string_view bytes) {
    if (!whole_) return;
    // The flush is tested too, since a full disk or closed pipe may show only when the buffered
    // bytes go out.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() ||
        std::fflush(file_) != 0)
      whole_ = false;
  };
}
