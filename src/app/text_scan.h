// The formatted scans the settings and the run marker are read with: "%s\n",
// "%c\n" and "%d\n" as the C library performs them (one character of
// push-back, a failed number leaving its text for the next scan), but never
// storing past a field and never overflowing a number.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/text_file.h"

// Characters come from an open DOS text stream, or from memory when file is null.
struct SCANNER {
  TEXT_FILE* file = nullptr;
  const char* text = nullptr;
  size_t length = 0;
  size_t next = 0;
  int pushed_back = -1;
};

SCANNER scanner_over_file(TEXT_FILE& file);
SCANNER scanner_over_text(const char* text, size_t length);

enum class SCAN_RESULT {
  stored,
  stored_cut,     // "%s": the word was longer than the field; the rest is consumed
  out_of_range,   // "%d": the number does not fit 16 bits; consumed, nothing stored
  no_match,       // "%d": no number here; the text stays for the next scan
  end_of_input,   // nothing left
};

// Each skips the white space after its value (the format's "\n") when it stored.
SCAN_RESULT scan_word(SCANNER& in, char* field, size_t field_size);   // "%s\n"
SCAN_RESULT scan_char(SCANNER& in, char& value);                      // "%c\n"
SCAN_RESULT scan_int16(SCANNER& in, int16_t& value);                  // "%d\n"
