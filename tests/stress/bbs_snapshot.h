// The BBS's files read at raw offsets, independently of the program's code,
// and all of them read at one moment.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support/support.h"

namespace stress {

// Loads a BBS's data files whole into strings and decodes fixed-size records from them at fixed
// byte offsets. Paths come from one root directory; the snapshot function reads each file once,
// and the accessors then work only on those bytes, so later changes on disk don't show. Numbers
// are assembled byte by byte, low byte first, whatever the host's byte order. The number readers
// use checked indexing, so a file too short for a field throws std::out_of_range instead of
// yielding garbage.
inline int16_t le16(const std::string& b, size_t at) {
  return int16_t(uint16_t(uint8_t(b.at(at)) | uint8_t(b.at(at + 1)) << 8));
}
inline int32_t le32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(b.at(at + size_t(i)));
  return int32_t(v);
}
inline std::string text(const std::string& b, size_t at, size_t width) {
  // A field that fills its whole width has no NUL; find then gives npos and the full width is
  // kept.
  std::string field = b.substr(at, width);
  return field.substr(0, field.find('\0'));
}

// The name hash, written out on its own: case-folded, modulo 65521.
inline int32_t name_hash(const std::string& name) {
  int32_t h = 0;
  for (char c : name) {
    signed char s = static_cast<signed char>(c);
    // Byte 0xFF counts as -1, every other byte as its unsigned value, and only ASCII a to z are
    // folded. "ab" and "AB" both give 65, then 65 * 256 + 66 = 16706.
    int folded = s >= 'a' && s <= 'z' ? s - 32 : (s == -1 ? -1 : static_cast<unsigned char>(s));
    h = int32_t((int64_t(h) * 256 + folded) % 65521);
  }
  return h;
}

// An empty or non-numeric date gives 0, which matches no month.
inline int first_call_month(const std::string& date) { return std::atoi(date.substr(0, 2).c_str()); }

struct USER {
  int number = 0;
  std::string name, first_call, level_date;
  int level = 0;
  uint32_t posted = 0;
};

struct HEADER {
  int record = 0;
  std::string from, to, subject, date_time;
  uint32_t text_offset = 0, text_length = 0;
  int32_t number = 0, from_hash = 0, to_hash = 0;
  uint8_t flags = 0;
};

struct BBS {
  std::string root, tribbs, mwork, glimra;
  explicit BBS(const std::string& root_dir)
      : root(root_dir), tribbs(root_dir + "/TRIBBS"), mwork(root_dir + "/TRIBBS/MWORK"),
        glimra(root_dir + "/GLIMRA") {}
  std::string hdr(int c) const { return mwork + "/" + name_of(c, "HDR"); }
  std::string txt(int c) const { return mwork + "/" + name_of(c, "TXT"); }
  static std::string name_of(int c, const char* ext) {
    char name[32];
    std::snprintf(name, sizeof name, "M%04d.%s", c, ext);
    return name;
  }
};

// Everything a check compares, read at one moment.
struct SNAPSHOT {
  std::string users, spm, sysdat1, mconf;
  std::map<int, std::string> hdr, txt;
  int conferences() const { return int(mconf.size() / 1024); }
  // Conferences count from 1: number 2 is read at 1024 + 47 = 1071.
  int32_t last_number(int c) const { return le32(mconf, size_t(c - 1) * 1024 + 47); }
  int16_t messages_posted() const { return le16(sysdat1, 1431); }
  // Records are 13 bytes and count from 1, so record 3 is read at 2 * 13 + 8 = 34.
  int16_t waiting(long record) const { return le16(spm, size_t(record - 1) * 13 + 8); }
  std::vector<USER> user_list() const {
    std::vector<USER> list;
    // A partial record at the end of the file is left out.
    for (size_t n = 0; (n + 1) * 1024 <= users.size(); ++n) {
      USER u;
      u.number = int(n + 1);
      u.name = text(users, n * 1024, 61);
      u.first_call = text(users, n * 1024 + 364, 9);
      u.level_date = text(users, n * 1024 + 382, 9);
      u.level = le16(users, n * 1024 + 408);
      u.posted = uint32_t(le32(users, n * 1024 + 448));
      list.push_back(u);
    }
    return list;
  }
  std::vector<HEADER> headers(int c) const {
    std::vector<HEADER> list;
    auto found = hdr.find(c);
    // A conference without a header file gives an empty list, just as an empty file does.
    if (found == hdr.end()) return list;
    const std::string& b = found->second;
    for (size_t n = 0; (n + 1) * 1024 <= b.size(); ++n) {
      const size_t at = n * 1024;
      HEADER h;
      h.record = int(n + 1);
      h.from = text(b, at, 61);
      h.to = text(b, at + 61, 61);
      h.subject = text(b, at + 122, 142);
      h.date_time = text(b, at + 264, 31);
      h.text_offset = uint32_t(le32(b, at + 295));
      h.text_length = uint32_t(le32(b, at + 299));
      h.number = le32(b, at + 303);
      h.from_hash = le32(b, at + 311);
      h.to_hash = le32(b, at + 315);
      // Unchecked indexing stays in range here because the loop admits only full 1024-byte
      // records.
      h.flags = uint8_t(b[at + 319]);
      list.push_back(h);
    }
    return list;
  }
};

inline SNAPSHOT snapshot(const BBS& bbs) {
  SNAPSHOT s;
  s.users = read_file(bbs.mwork + "/USERS.DAT");
  s.spm = read_file(bbs.mwork + "/USERS.SPM");
  s.sysdat1 = read_file(bbs.tribbs + "/SYSDAT1.DAT");
  s.mconf = read_file(bbs.mwork + "/MCONF.DAT");
  // MCONF.DAT must be loaded before this loop, since its size sets the conference count. Absent
  // files get no map entry.
  for (int c = 1; c <= s.conferences(); ++c) {
    if (file_present(bbs.hdr(c))) s.hdr[c] = read_file(bbs.hdr(c));
    if (file_present(bbs.txt(c))) s.txt[c] = read_file(bbs.txt(c));
  }
  return s;
}

}  // namespace stress
