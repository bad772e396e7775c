#include "msgbase/header_search.h"

namespace {

int32_t number_of(MNNNN_HDR& headers, int32_t record) {
  headers.file.read(record);
  return headers.file.record.message_number.get();
}

// The bisection of all three searches: an equal number ends it; returns the
// last record probed, which stays in the header buffer.
int32_t bisect(MNNNN_HDR& headers, int32_t number, int32_t last) {
  int32_t lo = 1, hi = last, mid = 1;
  while (hi >= lo) {
    mid = (lo + hi) / 2;
    int32_t found = number_of(headers, mid);
    if (found <= number)
      lo = mid + 1;
    else
      hi = mid - 1;
    if (found == number) break;
  }
  return mid;
}

int16_t scan_from(MNNNN_HDR& headers, int32_t number, int32_t last, bool match_hash,
                  int32_t hash) {
  if (last < 1) return -1;
  for (int32_t k = bisect(headers, number, last); k <= last; ++k) {
    int32_t found = number_of(headers, k);
    if (found >= number && (!match_hash || headers.file.record.to_hash.get() == hash))
      return static_cast<int16_t>(k);
  }
  return -1;
}

// The record count as the searches take it: its low 16 bits, signed.
int32_t search_count(MNNNN_HDR& headers) {
  return static_cast<int16_t>(headers.file.count() & 0xFFFF);
}

}  // namespace

int16_t find_message(MNNNN_HDR& headers, int32_t number) {
  const int32_t last = search_count(headers);
  if (last < 1) return -1;
  // The record bisect probed last is still in the buffer.
  const int32_t k = bisect(headers, number, last);
  return headers.file.record.message_number.get() == number ? static_cast<int16_t>(k) : -1;
}

int16_t find_first_message_from(MNNNN_HDR& headers, int32_t number) {
  return scan_from(headers, number, search_count(headers), false, 0);
}

int16_t find_next_message_to(MNNNN_HDR& headers, int32_t hash, int32_t number) {
  return scan_from(headers, number, search_count(headers), true, hash);
}
