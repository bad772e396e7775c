/*
 * Copies the final rows of a screen model to a file descriptor as plain lines. Each settle first
 * shifts the record in `shown` and `written` by the model's scrolls, so that row numbers agree
 * again, then repeats changed rows, then appends new ones.
 */
#include "platform/line_mode.h"

#include <cerrno>
#include <cstring>

#include "platform/host_streams.h"

namespace {

bool write_whole(int fd, const char* text, size_t left) {
  while (left > 0) {
    const int64_t n = stream_write(fd, text, left);
    if (n <= 0) return false;
    text += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

void put_row(LINE_MODE& lines, const SCREEN& model, int row) {
  // Recorded even when the terminal is gone, so later comparisons and scrolls still work on a true
  // record.
  for (int c = 0; c < SCREEN_COLUMNS; ++c) lines.shown[row - 1][c] = model.cells[row - 1][c].ch;
  if (lines.broken) return;
  char text[SCREEN_COLUMNS * 3 + 1];
  // One byte is held back for the line feed.
  size_t length = screen_row_text(model, row, lines.utf8, text, sizeof text - 1);
  text[length++] = '\n';
  if (!write_whole(lines.fd, text, length)) lines.broken = true;
}

// A cell never set (0) and a space look alike, so a change between them repeats no row.
bool blank(uint8_t ch) { return ch == ' ' || ch == 0; }

bool row_changed(const LINE_MODE& lines, const SCREEN& model, int row) {
  for (int c = 0; c < SCREEN_COLUMNS; ++c) {
    const uint8_t was = lines.shown[row - 1][c], now = model.cells[row - 1][c].ch;
    if (was != now && !(blank(was) && blank(now))) return true;
  }
  return false;
}

// Rows that scrolled off the model are out of our count as well.
void follow_scrolls(LINE_MODE& lines, const SCREEN& model) {
  // Unsigned subtraction stays right when the counter wraps. With 10 rows written and 3 scrolled,
  // row 4 becomes row 1 and `written` 7.
  const uint32_t moved = model.scrolls - lines.scrolls;
  lines.scrolls = model.scrolls;
  if (moved == 0) return;
  const int by = moved >= uint32_t(SCREEN_ROWS) ? SCREEN_ROWS : int(moved);
  lines.written = lines.written > by ? lines.written - by : 0;
  memmove(lines.shown[0], lines.shown[by], sizeof lines.shown[0] * size_t(SCREEN_ROWS - by));
  memset(lines.shown[SCREEN_ROWS - by], ' ', sizeof lines.shown[0] * size_t(by));
}

}  // namespace

void line_mode_settle(LINE_MODE& lines, const SCREEN& model, int final_rows) {
  follow_scrolls(lines, model);
  if (final_rows > SCREEN_ROWS) final_rows = SCREEN_ROWS;
  for (int r = 1; r <= lines.written && r <= final_rows; ++r)
    if (row_changed(lines, model, r)) put_row(lines, model, r);
  // With 5 rows written, final_rows 9 and rows 8 and 9 blank, rows 6 and 7 go out.
  int last = final_rows;
  while (last > lines.written && screen_row_blank(model, last)) --last;
  for (int r = lines.written + 1; r <= last; ++r) put_row(lines, model, r);
  if (last > lines.written) lines.written = last;
}
