// The lines of a text file, CR LF or LF, for the benchmark's programs.
#pragma once

#include <fstream>
#include <string>
#include <vector>

inline std::vector<std::string> text_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}
