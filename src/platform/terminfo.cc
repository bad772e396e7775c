/*
 * Finds a terminal's compiled terminfo entry and reads two facts from it: how many colours it has,
 * and whether its cursor addressing starts with ESC [. terminfo_lookup checks the name, then walks
 * the directories in order of precedence, and the first entry that parses ends the search. An
 * entry that is unreadable or malformed counts as not found, so the search goes on to the next
 * place. terminfo_parse works on bytes already in memory and checks the sizes in the header
 * against the length before it reads the tables.
 */
#include "platform/terminfo.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/host.h"
#include "platform/host_read.h"

namespace {

constexpr int LEGACY_MAGIC = 0432;  // 16-bit numbers
constexpr int WIDE_MAGIC = 01036;   // 32-bit numbers
constexpr int MAX_COLORS = 13;      // index among the numbers
constexpr int CURSOR_ADDRESS = 10;  // index among the strings
constexpr size_t NAME_LIMIT = 128;
constexpr size_t ENTRY_LIMIT = 64 * 1024;

// Little-endian and signed, whatever the host's byte order: the bytes FF FF give 0xFFFF, which
// becomes -1.
int short_at(const uint8_t* p) {
  const int value = p[0] | (p[1] << 8);
  return value >= 0x8000 ? value - 0x10000 : value;
}

long wide_at(const uint8_t* p) {
  const uint32_t value = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                         (uint32_t(p[3]) << 24);
  return static_cast<int32_t>(value);
}

// The name becomes the last part of a path, so a slash, "." or ".." would lead out of the
// directory being searched.
bool name_is_safe(const char* name) {
  const size_t length = strnlen(name, NAME_LIMIT + 1);
  if (length == 0 || length > NAME_LIMIT) return false;
  if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return false;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == '/' || c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

bool read_entry(const std::string& path, TERMINFO& facts) {
  // Static, so 64 KiB stays off the stack; each call overwrites it, and two threads must not be in
  // here together.
  static uint8_t bytes[ENTRY_LIMIT];
  size_t length = 0;
  if (!read_host_file(path.c_str(), bytes, sizeof bytes, length)) return false;
  return terminfo_parse(bytes, length, facts);
}

// Both spellings of the letter directory: "x/xterm" and "78/xterm".
bool look_in(const std::string& dir, const char* name, TERMINFO& facts) {
  // An empty directory would turn the path into "/x/xterm", searched from the root.
  if (dir.empty()) return false;
  char hex[3];
  // Without the unsigned cast a name byte of 0x80 or above could be sign-extended and print more
  // than two digits.
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(name[0]));
  return read_entry(dir + "/" + name[0] + "/" + name, facts) ||
         read_entry(dir + "/" + hex + "/" + name, facts);
}

bool look_in_system_dirs(const char* name, TERMINFO& facts) {
  for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo",
                          "/usr/lib/terminfo"})
    if (look_in(dir, name, facts)) return true;
  return false;
}

}  // namespace

bool terminfo_parse(const uint8_t* bytes, size_t length, TERMINFO& facts) {
  if (bytes == nullptr || length < 12) return false;
  const int magic = short_at(bytes);
  if (magic != LEGACY_MAGIC && magic != WIDE_MAGIC) return false;
  const int name_size = short_at(bytes + 2), bool_count = short_at(bytes + 4),
            number_count = short_at(bytes + 6), string_count = short_at(bytes + 8),
            table_size = short_at(bytes + 10);
  if (name_size < 0 || bool_count < 0 || number_count < 0 || string_count < 0 || table_size < 0)
    return false;
  const size_t number_width = magic == WIDE_MAGIC ? 4 : 2;
  // With 10 bytes of names and 37 flags this is 12 + 10 + 37 = 59, rounded up to 60; the colour
  // count of a 16-bit entry is then at 60 + 13 * 2 = 86.
  size_t at = 12 + size_t(name_size) + size_t(bool_count);
  if (at % 2 != 0) ++at;  // the numbers start on an even byte
  const size_t numbers = at;
  const size_t offsets = numbers + size_t(number_count) * number_width;
  const size_t table = offsets + size_t(string_count) * 2;
  // The string table comes last, so this one check covers the sections before it as well. The
  // counts are at most 32767 each, so the sums cannot overflow.
  if (table + size_t(table_size) > length) return false;

  // Filled locally and copied at the end, so a rejected entry leaves the caller's facts untouched.
  TERMINFO read;
  read.found = true;
  if (number_count > MAX_COLORS) {
    const uint8_t* p = bytes + numbers + MAX_COLORS * number_width;
    const long colours = number_width == 4 ? wide_at(p) : short_at(p);
    // Zero and negative values, which include an absent number, become 0; large ones are capped at
    // 1 << 24.
    read.colours = colours > 0 ? (colours > 1 << 24 ? 1 << 24 : int(colours)) : 0;
  }
  if (string_count > CURSOR_ADDRESS) {
    const int offset = short_at(bytes + offsets + CURSOR_ADDRESS * 2);
    // Negative: absent or cancelled.
    if (offset >= 0 && size_t(offset) + 2 <= size_t(table_size)) {
      const uint8_t* cup = bytes + table + offset;
      read.ansi_cursor = cup[0] == 0x1b && cup[1] == '[';
    }
  }
  facts = read;
  return true;
}

TERMINFO terminfo_lookup(const char* name) {
  TERMINFO facts;
  if (name == nullptr || !name_is_safe(name)) return facts;
  if (const char* own = env_text("TERMINFO"); own != nullptr && own[0] != '\0')
    if (look_in(own, name, facts)) return facts;
  if (const char* home = env_text("HOME"); home != nullptr && home[0] != '\0')
    if (look_in(std::string(home) + "/.terminfo", name, facts)) return facts;
  // When this variable is set it replaces the default search: the system directories are then
  // tried only where an empty member stands.
  if (const char* dirs = env_text("TERMINFO_DIRS"); dirs != nullptr && dirs[0] != '\0') {
    // An empty member stands for the system directories.
    const std::string list = dirs;
    size_t start = 0;
    for (;;) {
      const size_t end = list.find(':', start);
      const std::string dir = list.substr(start, end == std::string::npos ? end : end - start);
      // "a::b" tries a, then the system directories, then b.
      if (dir.empty() ? look_in_system_dirs(name, facts) : look_in(dir, name, facts)) return facts;
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return facts;
  }
  look_in_system_dirs(name, facts);
  return facts;
}
