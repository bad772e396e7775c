// The expected bytes of a file the program writes, kept once under tests/golden/
// (CR LF line ends and CP437 bytes as written; `cat -A` shows them). Each was
// made from the system's own texts and its column rules, not by the program.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/support.h"

inline std::string golden(const std::string& name) {
  const std::string path = std::string(GLIMRA_SOURCE_DIR) + "/tests/golden/" + name;
  if (!file_present(path)) ADD_FAILURE() << "no golden file " << path;
  return read_file(path);
}

// Line `index` (from 0) of a text of CR LF lines, its line end included.
inline std::string line_at(const std::string& text, size_t index) {
  size_t at = 0;
  for (size_t i = 0; i < index && at != std::string::npos; i++) {
    at = text.find("\r\n", at);
    if (at != std::string::npos) at += 2;
  }
  if (at == std::string::npos || at >= text.size()) return "";
  const size_t end = text.find("\r\n", at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at + 2);
}
