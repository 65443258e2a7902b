// Where --reply puts what the device says: a file, created anew, or standard output, as bytes
// exactly as they came (no line-end translation on Windows either).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "transfer/reply/device_pace.h"

class ReplyOutput {
 public:
  // "-" for standard output. nullptr, with `problem` set, when the file cannot be created.
  static std::unique_ptr<ReplyOutput> Open(const std::string& where, std::string& problem);
  ~ReplyOutput();
  ReplyOutput(const ReplyOutput&) = delete;
  ReplyOutput& operator=(const ReplyOutput&) = delete;

  // Writes each chunk at once, so a script reading the output sees the device's words as they
  // come. Called from one port's thread.
  ReplySink Sink();
  // False once a write has failed (a full disk, a closed pipe); the rest is then dropped.
  bool Whole() const { return whole_; }
  const std::string& Where() const { return where_; }

 private:
  ReplyOutput(std::FILE* file, bool owned, std::string where)
      : file_(file), owned_(owned), where_(std::move(where)) {}
  std::FILE* file_;
  bool owned_;
  std::string where_;
  bool whole_ = true;
};
