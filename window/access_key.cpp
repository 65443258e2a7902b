/*
 * Copies the caption in one pass; "&" is doubled before the key test, so it never becomes the key.
 */
#include "window/access_key.h"

std::string WithAccessKey(std::string_view caption, char key) {
  std::string marked;
  bool placed = false;
  for (char c : caption) {
    if (c == '&') {
      marked += "&&";
      continue;
    }
    if (!placed && c == key) {
      marked += '&';
      placed = true;
    }
    marked += c;
  }
  return marked;
}
