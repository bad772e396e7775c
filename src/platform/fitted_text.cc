#include "platform/fitted_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "platform/line_breaks.h"

int con_write_fitted(int column, int row, int rows, const char* text) {
  if (column < 1 || column > SCREEN_COLUMNS || row < 1 || row > SCREEN_ROWS) return 1;
  // The last row is kept out of it: its last column would scroll the
  // screen. Text that starts there gets that row, one column short.
  const bool last_row = row == SCREEN_ROWS;
  if (rows > SCREEN_ROWS - row) rows = last_row ? 1 : SCREEN_ROWS - row;
  const int width = SCREEN_COLUMNS - column + 1 - (last_row ? 1 : 0);
  if (width <= 3) {  // no room for words: as the console wraps it
    con_goto(column, row);
    con_write(text);
    return 1;
  }
  LINE_PIECE pieces[SCREEN_ROWS];
  const int used = break_lines(text, width, rows, pieces);
  for (int i = 0; i < used; ++i) {
    char line[SCREEN_COLUMNS + 1];
    std::snprintf(line, sizeof line, "%.*s%s", int(pieces[i].length), text + pieces[i].start,
                  pieces[i].more ? "..." : "");
    con_goto(column, row + i);
    con_write(line);
  }
  return used > 0 ? used : 1;
}

int con_printf_fitted(int column, int row, int rows, const char* format, ...) {
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  const int length = vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (length < 0) text[0] = '\0';
  return con_write_fitted(column, row, rows, text);
}
