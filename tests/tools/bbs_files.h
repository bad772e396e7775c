// Reading a sample BBS's files in tests: record fields at their offsets, as a
// sysop's hex dump would, independent of the code under test.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

inline int32_t le32_at(const std::string& bytes, size_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(bytes.at(offset + size_t(i)));
  return int32_t(v);
}
inline int16_t le16_at(const std::string& bytes, size_t offset) {
  return int16_t(uint16_t(uint8_t(bytes.at(offset)) | (uint8_t(bytes.at(offset + 1)) << 8)));
}
inline std::string text_at(const std::string& bytes, size_t offset, size_t width) {
  std::string field = bytes.substr(offset, width);
  return field.substr(0, field.find('\0'));
}

struct USER_ROW {
  int number;
  std::string name, first_call, level_date;
  int level;
  int32_t posted;
};

inline std::vector<USER_ROW> read_users(const std::string& users_dat) {
  std::vector<USER_ROW> rows;
  for (size_t n = 0; (n + 1) * 1024 <= users_dat.size(); ++n) {
    std::string r = users_dat.substr(n * 1024, 1024);
    rows.push_back({int(n + 1), text_at(r, 0, 61), text_at(r, 364, 9), text_at(r, 382, 9),
                    le16_at(r, 408), le32_at(r, 448)});
  }
  return rows;
}

// The run's selection rule, written out on its own: level below the new
// level and the number in the first two characters of the date is the month.
inline bool is_anniversary(const USER_ROW& user, int month, int new_level) {
  if (user.level >= new_level) return false;
  return std::atoi(user.first_call.substr(0, 2).c_str()) == month;
}

// The lines of `text` (LF-separated; CR stripped).
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}
