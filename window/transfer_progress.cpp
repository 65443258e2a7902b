/*
 * Formats both counts in decimal as given, without comparing them.
 */
#include "window/transfer_progress.h"

std::string ProgressText(std::size_t line, std::size_t lines) {
  return "Sending line " + std::to_string(line) + " of " + std::to_string(lines);
}
