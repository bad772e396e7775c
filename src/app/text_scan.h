// The formatted scans the settings and the run marker are read with: "%s\n",
// "%c\n" and "%d\n" as the C library performs them (one character of
// push-back, a failed number leaving its text for the next scan), but never
// storing past a field and never overflowing a number.
//
// The scanner also keeps where each character came from (line and column,
// lines ended by LF), so a notice can name the line a value was taken from
// and what else that line held.  Lines end at LF or at a lone CR.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/text_file.h"

// Longest piece of one line kept for notices.
constexpr size_t SCAN_LINE_CHARS = 80;

// Characters come from an open DOS text stream, or from memory when file is null.
struct SCANNER {
  TEXT_FILE* file = nullptr;
  const char* text = nullptr;
  size_t length = 0;
  size_t next = 0;
  int pushed_back = -1;

  bool source_ended = false;
  bool after_cr = false;
  int line = 1;          // line of the next character from the source
  size_t column = 0;     // its column, from 0
  int last_line = 0;     // where the character last delivered stood
  size_t last_column = 0;
  int pushed_line = 0;   // where the pushed-back character stood
  size_t pushed_column = 0;
  int value_line = 0;    // line where the last scan's value (or failed number) began

  // The text of one line, for a notice about it: the watched line is kept
  // (cut to SCAN_LINE_CHARS) once the source has passed its end.
  char current[SCAN_LINE_CHARS + 1] = {};
  size_t current_length = 0;
  bool current_cut = false;
  bool current_has_text = false;
  int blank_lines = 0;  // lines read so far that held only white space
  char previous[SCAN_LINE_CHARS + 1] = {};  // the line before the current one
  bool previous_cut = false;
  int watch_line = 0;
  char watched[SCAN_LINE_CHARS + 1] = {};
  bool watched_cut = false;
  bool watched_done = false;

  // The text of the last number scan_int16 took, sign included ("..." when longer).
  char number_text[24] = {};
};

SCANNER scanner_over_file(TEXT_FILE& file);
SCANNER scanner_over_text(const char* text, size_t length);

enum class [[nodiscard]] SCAN_RESULT {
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

// True when the next value would start on the line the last one came from:
// that line was not taken whole.
bool scan_line_goes_on(const SCANNER& in);

// Keeps the text of `line` (the source's current line) once it is read to its
// end; scan_finish_line reads on to that end, for a notice at the last value.
void scan_watch_line(SCANNER& in, int line);
void scan_finish_line(SCANNER& in);
