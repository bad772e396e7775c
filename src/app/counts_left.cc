/*
 * Builds one sentence in the caller's fixed buffer, piece by piece: who was raised, a clause for
 * each count still missing in counts.left, then the advice. The pieces share the offset at, which
 * add moves along, so text that does not fit is cut at the end and the buffer stays terminated.
 */
#include "app/counts_left.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "platform/printf_format.h"

namespace {

// Appends to out, cut to fit.
void add(char* out, size_t out_size, size_t& at, const char* format, ...) PRINTF_FORMAT(4, 5);
void add(char* out, size_t out_size, size_t& at, const char* format, ...) {
  if (at + 1 >= out_size) return;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(out + at, out_size - at, format, args);
  va_end(args);
  // vsnprintf returns the length the whole piece needed, so a cut piece is held to the
  // terminator's place: with out_size 10, at 6 and n 8, at becomes 9 and later calls return at
  // once.
  if (n > 0) at = std::min(out_size - 1, at + size_t(n));
}

}  // namespace

void counts_left_words(char* out, size_t out_size, const POST_COUNTS& counts,
                       const char* sender_name, const char* user_name, int32_t user_number,
                       int16_t conference) {
  if (out_size == 0) return;
  out[0] = '\0';
  size_t at = 0;
  add(out, out_size, at, "%s (user %ld) was raised and sent the message, but it was not counted in",
      user_name, long(user_number));
  const char* between = ": ";
  if (counts.left & COUNT_POSTED) {
    add(out, out_size, at, "%sthe messages posted of %s", between, sender_name);
    if (counts.sender != -1) add(out, out_size, at, " (record %d of USERS.DAT)", int(counts.sender));
    between = ", ";
  }
  if (counts.left & COUNT_WAITING) {
    add(out, out_size, at, "%sthe messages waiting of %s in conference %d", between, user_name,
        int(conference));
    if (counts.spm_record > 0)
      add(out, out_size, at, " (record %ld of USERS.SPM)", long(counts.spm_record));
    between = ", ";
  }
  if (counts.left & COUNT_TOTAL) {
    add(out, out_size, at, "%sthe BBS's messages posted (record 1 of SYSDAT1.DAT)", between);
  }
  // Dropping the lowest set bit leaves something only when several counts are missing: 6 & 5 is 4,
  // "each"; 4 & 3 is 0, "it".
  add(out, out_size, at, "; add 1 to %s by hand, as README's \"Counts a run left unmade\" says",
      (counts.left & (counts.left - 1)) != 0 ? "each" : "it");
}
