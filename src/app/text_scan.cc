#include "app/text_scan.h"

#include <cstdio>
#include <cstring>

namespace {

void keep_line(SCANNER& in, char* to, bool& cut) {
  std::memcpy(to, in.current, in.current_length);
  to[in.current_length] = '\0';
  cut = in.current_cut;
}

void line_ended(SCANNER& in) {
  if (in.watch_line == in.line && !in.watched_done) {
    keep_line(in, in.watched, in.watched_cut);
    in.watched_done = true;
  }
  keep_line(in, in.previous, in.previous_cut);
  if (!in.current_has_text) ++in.blank_lines;
  in.current_length = 0;
  in.current_cut = false;
  in.current_has_text = false;
}

int source_char(SCANNER& in) {
  int c = -1;
  if (in.file)
    c = text_getc(*in.file);
  else if (in.next < in.length)
    c = static_cast<unsigned char>(in.text[in.next++]);
  in.last_line = in.line;
  in.last_column = in.column;
  if (c < 0) {
    if (!in.source_ended) line_ended(in);
    in.source_ended = true;
    return c;
  }
  // A lone CR ends a line as well (a file saved with old Mac line ends); the
  // text stream has already made every CR LF one LF.
  const bool after_cr = in.after_cr;
  in.after_cr = c == '\r';
  if (c == '\n' && after_cr) return c;
  if (c == '\n' || c == '\r') {
    line_ended(in);
    ++in.line;
    in.column = 0;
    return c;
  }
  if (c != ' ' && (c < '\t' || c > '\r')) in.current_has_text = true;
  if (in.current_length < SCAN_LINE_CHARS)
    in.current[in.current_length++] = static_cast<char>(c);
  else
    in.current_cut = true;
  ++in.column;
  return c;
}

int next_char(SCANNER& in) {
  if (in.pushed_back >= 0) {
    int c = in.pushed_back;
    in.pushed_back = -1;
    in.last_line = in.pushed_line;
    in.last_column = in.pushed_column;
    return c;
  }
  return source_char(in);
}

void push_back(SCANNER& in, int c) {
  if (c < 0) return;
  in.pushed_back = c;
  in.pushed_line = in.last_line;
  in.pushed_column = in.last_column;
}

// White space as the C library's isspace() in the "C" locale.
bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The format's "\n": any amount of white space, line ends and empty lines.
void skip_space(SCANNER& in) {
  int c;
  do c = next_char(in);
  while (is_space(c));
  push_back(in, c);
}

}  // namespace

SCANNER scanner_over_file(TEXT_FILE& file) {
  SCANNER in;
  in.file = &file;
  return in;
}

SCANNER scanner_over_text(const char* text, size_t length) {
  SCANNER in;
  in.text = text;
  in.length = length;
  return in;
}

SCAN_RESULT scan_word(SCANNER& in, char* field, size_t field_size) {
  skip_space(in);
  int c = next_char(in);
  if (c < 0) return SCAN_RESULT::end_of_input;
  in.value_line = in.last_line;
  size_t n = 0;
  bool cut = false;
  while (c >= 0 && !is_space(c)) {
    if (n + 1 < field_size)
      field[n++] = static_cast<char>(c);
    else
      cut = true;
    c = next_char(in);
  }
  push_back(in, c);
  field[n] = '\0';
  skip_space(in);
  return cut ? SCAN_RESULT::stored_cut : SCAN_RESULT::stored;
}

SCAN_RESULT scan_char(SCANNER& in, char& value) {
  int c = next_char(in);
  if (c < 0) return SCAN_RESULT::end_of_input;
  in.value_line = in.last_line;
  value = static_cast<char>(c);
  skip_space(in);
  return SCAN_RESULT::stored;
}

SCAN_RESULT scan_int16(SCANNER& in, int16_t& value) {
  skip_space(in);
  int c = next_char(in);
  if (c < 0) return SCAN_RESULT::end_of_input;
  in.value_line = in.last_line;
  size_t kept = 0;
  auto keep = [&](int ch) {
    if (kept + 1 < sizeof in.number_text) in.number_text[kept++] = static_cast<char>(ch);
  };
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    keep(c);
    c = next_char(in);
  }
  if (c < '0' || c > '9') {
    // As the C library: only the character that failed is pushed back; a sign
    // before it is gone.
    in.number_text[kept] = '\0';
    if (c < 0) return SCAN_RESULT::end_of_input;
    push_back(in, c);
    return SCAN_RESULT::no_match;
  }
  // Saturates well above 16 bits, so any run of digits is read without overflow.
  int32_t magnitude = 0;
  bool long_text = false;
  while (c >= '0' && c <= '9') {
    if (magnitude < 100000) magnitude = magnitude * 10 + (c - '0');
    if (kept + 4 < sizeof in.number_text)
      keep(c);
    else
      long_text = true;
    c = next_char(in);
  }
  in.number_text[kept] = '\0';
  if (long_text) std::snprintf(in.number_text + kept, sizeof in.number_text - kept, "...");
  push_back(in, c);
  int32_t number = negative ? -magnitude : magnitude;
  if (number < INT16_MIN || number > INT16_MAX) {
    skip_space(in);
    return SCAN_RESULT::out_of_range;
  }
  value = static_cast<int16_t>(number);
  skip_space(in);
  return SCAN_RESULT::stored;
}

bool scan_line_goes_on(const SCANNER& in) {
  return in.pushed_back >= 0 && in.pushed_line == in.value_line;
}

void scan_watch_line(SCANNER& in, int line) {
  in.watch_line = line;
  in.watched_done = false;
  if (line == in.line - 1) {
    // Read to its end already: a failed number pushed back its line end.
    std::memcpy(in.watched, in.previous, sizeof in.watched);
    in.watched_cut = in.previous_cut;
    in.watched_done = true;
  }
}

void scan_finish_line(SCANNER& in) {
  if (in.watch_line == 0) return;
  while (!in.watched_done) {
    int c = source_char(in);
    if (c < 0) break;
  }
}
