// The examples the README and glimra(1) give, read from the documents as a
// user would copy them, and the pieces of systemd's file formats the tests
// need to follow them.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/support.h"

inline std::string source_file(const std::string& relative) {
  return read_file(std::string(GLIMRA_SOURCE_DIR) + "/" + relative);
}

// The text of the first fenced block of `info` ("```crontab"), without its
// fences; empty when there is none.
inline std::string fenced_block(const std::string& markdown, const std::string& info) {
  const std::string open = "```" + info + "\n";
  size_t start = markdown.find(open);
  if (start == std::string::npos) return "";
  start += open.size();
  size_t end = markdown.find("```", start);
  return end == std::string::npos ? "" : markdown.substr(start, end - start);
}

// The no-fill block after the comment line `.\" marker` of a man page, as
// man shows it (these blocks hold no roff escapes); empty when there is none.
inline std::string roff_block(const std::string& roff, const std::string& marker) {
  size_t at = roff.find(".\\\" " + marker + "\n");
  if (at == std::string::npos) return "";
  size_t start = roff.find(".nf\n", at);
  size_t end = roff.find(".fi\n", start);
  if (start == std::string::npos || end == std::string::npos) return "";
  return roff.substr(start + 4, end - start - 4);
}

// KEY=VALUE lines of an EnvironmentFile=, as systemd reads the simple ones:
// comments and blank lines skipped, one pair of double quotes taken off.
inline std::map<std::string, std::string> environment_file(const std::string& text) {
  std::map<std::string, std::string> env;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string value = line.substr(equals + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    env[line.substr(0, equals)] = value;
  }
  return env;
}

// The value of the last `key=` line of a unit file or drop-in.
inline std::string unit_value(const std::string& unit, const std::string& key) {
  std::string value;
  std::istringstream lines(unit);
  for (std::string line; std::getline(lines, line);)
    if (line.compare(0, key.size() + 1, key + "=") == 0) value = line.substr(key.size() + 1);
  return value;
}

// The lines that are neither blank nor comments.
inline std::string active_lines(const std::string& text) {
  std::string out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] != '#') out += line + "\n";
  return out;
}
