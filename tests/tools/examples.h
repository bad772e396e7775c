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

// The text of every fenced block of `info` ("```sh"), in order, each without
// its fences and without the indent the block has inside a numbered list.
inline std::vector<std::string> fenced_blocks(const std::string& markdown, const std::string& info) {
  std::vector<std::string> blocks;
  std::istringstream lines(markdown);
  std::string line, block;
  size_t indent = 0;
  bool inside = false;
  while (std::getline(lines, line)) {
    const size_t first = line.find_first_not_of(' ');
    const std::string trimmed = first == std::string::npos ? "" : line.substr(first);
    if (!inside && trimmed == "```" + info) {
      inside = true;
      indent = first;
      block.clear();
    } else if (inside && trimmed == "```") {
      inside = false;
      blocks.push_back(block);
    } else if (inside) {
      block += (line.size() >= indent ? line.substr(indent) : trimmed) + "\n";
    }
  }
  return blocks;
}

// The lines of the README's ```sh blocks, as a sysop would type them.
inline std::vector<std::string> readme_commands() {
  std::vector<std::string> commands;
  for (const std::string& block : fenced_blocks(source_file("README.md"), "sh")) {
    std::istringstream lines(block);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) commands.push_back(line);
  }
  return commands;
}

// The README's command that starts with `head`; empty when there is none.
inline std::string readme_command(const std::string& head) {
  for (const std::string& command : readme_commands())
    if (command.compare(0, head.size(), head) == 0) return command;
  return "";
}

// `command` given to /bin/sh -c in a private mount namespace, after each
// {host directory or file, place} of `binds` was bound over its place: the
// README's own paths (/srv/bbs, /etc/default) stood in for by a test's
// files, and nothing outside them touched. Needs root.
inline RUN_RESULT run_with_binds(const std::vector<std::pair<std::string, std::string>>& binds,
                                 const std::string& command,
                                 const std::map<std::string, std::string>& env, int timeout = 120) {
  std::string script;
  std::vector<std::string> argv = {"/usr/bin/unshare", "--mount", "--propagation", "private",
                                   "/bin/sh", "-c", "", "sh"};
  int n = 0;
  for (const auto& [from, place] : binds) {
    script += "mount --bind \"${" + std::to_string(n + 1) + "}\" \"${" + std::to_string(n + 2) +
              "}\" && ";
    argv.push_back(from);
    argv.push_back(place);
    n += 2;
  }
  script += "cd / && exec /bin/sh -c \"${" + std::to_string(n + 1) + "}\"";
  argv.push_back(command);
  argv[6] = script;
  return run_program(argv, "", env, timeout);
}
