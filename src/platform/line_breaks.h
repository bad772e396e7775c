// Breaks the program's own words into rows of a given width: at blanks, never
// inside a word, except a word longer than a whole row (a host path), which
// is broken after a '/' or '\' and, with neither, cut. A line feed ends a
// row. When the rows run out, the last ends at a word with "...".
#pragma once

#include <cstddef>

struct LINE_PIECE {
  size_t start = 0;   // in the text
  size_t length = 0;  // without the blanks around it
  bool more = false;  // text was left over: "..." follows
};

// At most max_rows pieces, each at most width characters ("..." included).
// Returns how many; 0 for an empty text.
int break_lines(const char* text, int width, int max_rows, LINE_PIECE* pieces);
