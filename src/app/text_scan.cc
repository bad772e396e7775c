#include "app/text_scan.h"

namespace {

int next_char(SCANNER& in) {
  if (in.pushed_back >= 0) {
    int c = in.pushed_back;
    in.pushed_back = -1;
    return c;
  }
  if (in.file) return text_getc(*in.file);
  if (in.next < in.length) return static_cast<unsigned char>(in.text[in.next++]);
  return -1;
}

void push_back(SCANNER& in, int c) {
  if (c >= 0) in.pushed_back = c;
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
  value = static_cast<char>(c);
  skip_space(in);
  return SCAN_RESULT::stored;
}

SCAN_RESULT scan_int16(SCANNER& in, int16_t& value) {
  skip_space(in);
  int c = next_char(in);
  if (c < 0) return SCAN_RESULT::end_of_input;
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    c = next_char(in);
  }
  if (c < '0' || c > '9') {
    // As the C library: only the character that failed is pushed back; a sign
    // before it is gone.
    if (c < 0) return SCAN_RESULT::end_of_input;
    push_back(in, c);
    return SCAN_RESULT::no_match;
  }
  // Saturates well above 16 bits, so any run of digits is read without overflow.
  int32_t magnitude = 0;
  while (c >= '0' && c <= '9') {
    if (magnitude < 100000) magnitude = magnitude * 10 + (c - '0');
    c = next_char(in);
  }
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
