/*
 * Collects the users noted as raised in one fixed store and turns them into text: a single line
 * cut to a width that counts those it leaves out, or a series of parts handed to a callback.
 * Entries are only appended, and both writers walk them from the start with an offset of their
 * own, so reading changes nothing and can be repeated. Users who no longer fit are counted without
 * a name, and both writers reckon with that count.
 */
#include "app/raised_users.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t NAME_CHARS = 80;
// Room for 12,000 names of the full 80 characters, far more of the usual
// length; a month of a larger BBS counts the rest.
constexpr size_t STORE_SIZE = 1 << 20;

struct ENTRY {
  int32_t number;
  char name[NAME_CHARS + 1];
};

// Entries packed one after another: the number, then the name and its NUL.
constinit char store[STORE_SIZE] = {};
constinit size_t used = 0;
constinit int32_t kept = 0;
constinit int32_t not_kept = 0;

size_t entry_size(const char* name) { return sizeof(int32_t) + std::strlen(name) + 1; }

// Walks the kept entries: `at` is advanced past the one returned.
bool next_entry(size_t& at, ENTRY& entry) {
  if (at >= used) return false;
  // Names vary in length, so a number can start at any offset: it is copied out, not read through
  // an int32_t pointer.
  std::memcpy(&entry.number, store + at, sizeof entry.number);
  const char* name = store + at + sizeof entry.number;
  std::snprintf(entry.name, sizeof entry.name, "%s", name);
  at += entry_size(name);
  return true;
}

}  // namespace

void note_raised_user(const char* name, int32_t user_number) {
  // A null name is kept as an empty one, and a longer name is cut to what ENTRY can hold.
  const size_t length = name != nullptr ? strnlen(name, NAME_CHARS) : 0;
  const size_t size = sizeof(int32_t) + length + 1;
  if (used + size > sizeof store) {
    ++not_kept;
    return;
  }
  std::memcpy(store + used, &user_number, sizeof user_number);
  if (length > 0) std::memcpy(store + used + sizeof user_number, name, length);
  store[used + sizeof user_number + length] = '\0';
  used += size;
  ++kept;
}

int32_t raised_user_count() { return kept + not_kept; }

void raised_names_text(char* out, size_t out_size, size_t width) {
  if (out_size == 0) return;
  out[0] = '\0';
  const int32_t total = raised_user_count();
  size_t at = 0, length = 0;
  int32_t shown = 0;
  ENTRY entry;
  char rest[40];
  while (next_entry(at, entry)) {
    const int32_t after = total - shown - 1;
    // Room kept for " and N more" unless this is the last name.
    rest[0] = '\0';
    if (after > 0) std::snprintf(rest, sizeof rest, " and %" PRId32 " more", after);
    const size_t separator = shown == 0 ? 0 : 2;
    // With Ann, Bob and Cy and a width of 15, Ann needs 3 + 11 and fits; Bob would bring the line
    // to 3 + 16, so it ends as "Ann and 2 more".
    const size_t need = separator + std::strlen(entry.name) + (after > 0 ? std::strlen(rest) : 0);
    // The first name is exempt from the width, though not from the buffer's size below.
    if (shown > 0 && length + need > width) break;
    if (length + separator + std::strlen(entry.name) + 1 > out_size) break;
    std::snprintf(out + length, out_size - length, "%s%s", shown == 0 ? "" : ", ", entry.name);
    length += separator + std::strlen(entry.name);
    ++shown;
  }
  if (shown < total) {
    std::snprintf(rest, sizeof rest, "%s%" PRId32 " more", shown == 0 ? "" : " and ",
                  total - shown);
    if (length + std::strlen(rest) + 1 <= out_size)
      std::snprintf(out + length, out_size - length, "%s", rest);
  }
}

void each_raised_part(size_t width, RAISED_PART part, void* context) {
  char text[1024];
  // Keeps a filled part and its NUL inside text, so that length stays the true length.
  if (width >= sizeof text) width = sizeof text - 1;
  size_t at = 0, length = 0;
  ENTRY entry;
  char one[NAME_CHARS + 32];
  while (next_entry(at, entry)) {
    const int n = std::snprintf(one, sizeof one, "%s (user %" PRId32 ")", entry.name, entry.number);
    const size_t size = n > 0 ? size_t(n) : 0;
    if (length > 0 && length + 2 + size > width) {
      // The same buffer is filled again after the call, so the callback must use or copy the text
      // before it returns.
      part(text, context);
      length = 0;
    }
    std::snprintf(text + length, sizeof text - length, "%s%s", length == 0 ? "" : ", ", one);
    length += (length == 0 ? 0 : 2) + size;
  }
  if (not_kept > 0) {
    const int n = std::snprintf(one, sizeof one, "%" PRId32 " more not kept", not_kept);
    if (length > 0 && length + 2 + size_t(n) > width) {
      part(text, context);
      length = 0;
    }
    std::snprintf(text + length, sizeof text - length, "%s%s", length == 0 ? "" : ", ", one);
    length += (length == 0 ? 0 : 2) + size_t(n);
  }
  if (length > 0) part(text, context);
}
