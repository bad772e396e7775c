// The words of a screen snapshot, a phrase found whole across its rows.
#pragma once

#include <string>

namespace stress {

// The screen snapshot's words with its rows joined: rows break between
// words (a path after a separator), so a phrase is found whole across them.
inline std::string screen_words(const std::string& out) {
  std::string joined, row;
  auto add_row = [&] {
    while (!row.empty() && row.back() == ' ') row.pop_back();
    size_t start = row.find_first_not_of(' ');
    if (start == std::string::npos) return;
    if (!joined.empty() && joined.back() != '\\' && joined.back() != '/') joined += ' ';
    joined += row.substr(start);
  };
  for (char ch : out) {
    if (ch == '\n') {
      add_row();
      row.clear();
    } else {
      row += ch;
    }
  }
  add_row();
  return joined;
}

}  // namespace stress
