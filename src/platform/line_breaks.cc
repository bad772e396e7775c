/*
 * Cuts text into rows of at most width bytes without copying it: each piece is a start and a
 * length into the caller's text. break_lines walks the text line by line, first_row picks each
 * cut, and trimmed drops the blanks before it. Dots are only flagged in more; the caller adds
 * them.
 */
#include "platform/line_breaks.h"

#include <cstring>

namespace {

constexpr size_t ELLIPSIS = 3;

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_separator(char c) { return c == '/' || c == '\\'; }

// The first row of text[0..length) (no line feed in it) that fits width.
size_t first_row(const char* text, size_t length, size_t width) {
  if (length <= width) return length;
  if (is_blank(text[width])) return width;
  size_t word_start = width;
  while (word_start > 0 && !is_blank(text[word_start - 1])) --word_start;
  size_t word_end = width;
  while (word_end < length && !is_blank(text[word_end])) ++word_end;
  // Longer than a whole row, so moving it down would not help.
  if (word_end - word_start > width) {
    // No row would hold it: fill this one up to a separator.
    for (size_t s = width; s > word_start; --s)
      if (is_separator(text[s - 1])) return s;
    if (word_start > 0) return word_start;
    return width;
  }
  // Width 8 cuts "hello world" at 6, later trimmed to "hello". From a non-blank start this is
  // above 0, so break_lines advances.
  return word_start;  // the word moves down whole
}

size_t trimmed(const char* text, size_t length) {
  while (length > 0 && is_blank(text[length - 1])) --length;
  return length;
}

}  // namespace

int break_lines(const char* text, int width, int max_rows, LINE_PIECE* pieces) {
  if (text == nullptr || pieces == nullptr || width <= int(ELLIPSIS) || max_rows <= 0) return 0;
  const size_t total = strlen(text);
  size_t at = 0;
  int rows = 0;
  while (rows < max_rows) {
    while (at < total && is_blank(text[at])) ++at;
    if (at >= total) break;
    const char* end_of_line = static_cast<const char*>(memchr(text + at, '\n', total - at));
    const size_t line_length = end_of_line != nullptr ? size_t(end_of_line - text) - at : total - at;
    size_t take = first_row(text + at, line_length, size_t(width));
    const size_t next = at + take;
    // Whatever follows this row that is not blank.
    auto left_over = [&](size_t from) {
      for (size_t i = from; i < total; ++i)
        if (!is_blank(text[i]) && text[i] != '\n') return true;
      return false;
    };
    LINE_PIECE& piece = pieces[rows++];
    piece.start = at;
    // rows is already counted up, so equality means the last row. It is cut again 3 bytes shorter
    // to leave room for the dots: 77 of 80.
    if (rows == max_rows && left_over(next)) {
      take = first_row(text + at, line_length, size_t(width) - ELLIPSIS);
      piece.more = true;
    }
    piece.length = trimmed(text + at, take);
    at += take;
    while (at < total && is_blank(text[at])) ++at;
    // Only one line feed is taken, so an empty line between two others keeps a row of length 0.
    if (at < total && text[at] == '\n') ++at;
  }
  return rows;
}
