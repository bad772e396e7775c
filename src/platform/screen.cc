// The screen model: the rules a DOS text console follows when it is written.
#include "platform/screen.h"

#include <cstring>

#include "platform/cp437.h"

namespace {

// Moves rows 2 to 25 up by one; the ranges overlap, hence memmove. The cursor stays where it is,
// on the row that is now blank.
void scroll_up(SCREEN& screen) {
  if (screen.before_scroll != nullptr) screen.before_scroll(screen);
  ++screen.scrolls;
  memmove(&screen.cells[0], &screen.cells[1], sizeof(screen.cells[0]) * (SCREEN_ROWS - 1));
  // As the BIOS does: the new row takes the current background, with a light
  // grey foreground and no blink.
  CELL blank;
  blank.attr = static_cast<uint8_t>((screen.attr & 0x70) | 0x07);
  for (CELL& cell : screen.cells[SCREEN_ROWS - 1]) cell = blank;
}

void line_feed(SCREEN& screen) {
  if (screen.row == SCREEN_ROWS) {
    scroll_up(screen);
  } else {
    ++screen.row;
  }
}

// The attribute is ignored, so trailing spaces on a coloured background are trimmed like plain
// ones.
bool is_blank(const CELL& cell) { return cell.ch == ' ' || cell.ch == 0; }

}  // namespace

void screen_clear(SCREEN& screen) {
  CELL blank;
  blank.attr = screen.attr;
  for (auto& row : screen.cells)
    for (CELL& cell : row) cell = blank;
  screen.column = 1;
  screen.row = 1;
}

void screen_goto(SCREEN& screen, int column, int row) {
  // A position off the screen is dropped whole, not clamped, which keeps column and row within
  // what screen_write indexes with.
  if (column < 1 || column > SCREEN_COLUMNS || row < 1 || row > SCREEN_ROWS) return;
  screen.column = column;
  screen.row = row;
}

void screen_foreground(SCREEN& screen, int colour) {
  // Blink is replaced along with the colour: on attr 0x17, colour 132 gives 0x94, and colour 4
  // after that gives 0x14.
  screen.attr = static_cast<uint8_t>((screen.attr & 0x70) | (colour & 0x0F) | (colour & 0x80));
}

void screen_background(SCREEN& screen, int colour) {
  // Foreground and blink stay: attr 0x8E with colour 1 gives 0x9E.
  screen.attr = static_cast<uint8_t>((screen.attr & 0x8F) | ((colour & 0x07) << 4));
}

// Only line feed and carriage return are acted on, and a line feed keeps the column. Other control
// bytes, such as a tab, are stored as cells.
void screen_write(SCREEN& screen, const char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint8_t byte = static_cast<uint8_t>(bytes[i]);
    if (byte == '\n') {
      line_feed(screen);
    } else if (byte == '\r') {
      screen.column = 1;
    } else {
      CELL& cell = screen.cells[screen.row - 1][screen.column - 1];
      cell.ch = byte;
      cell.attr = screen.attr;
      // The wrap comes at once, not with the next character, so a byte written at column 80 of row
      // 25 scrolls the screen immediately.
      if (screen.column == SCREEN_COLUMNS) {
        screen.column = 1;
        line_feed(screen);
      } else {
        ++screen.column;
      }
    }
  }
}

// No terminating NUL is written; the caller must go by the returned length.
size_t screen_row_text(const SCREEN& screen, int row, bool utf8, char* out, size_t out_size) {
  if (out == nullptr || out_size == 0 || row < 1 || row > SCREEN_ROWS) return 0;
  const CELL* cells = screen.cells[row - 1];
  int end = SCREEN_COLUMNS;
  while (end > 0 && is_blank(cells[end - 1])) --end;
  size_t used = 0;
  for (int c = 0; c < end; ++c) {
    char glyph[4];
    size_t length = 1;
    if (utf8) {
      length = cp437_utf8(cells[c].ch, glyph);
    } else {
      glyph[0] = cp437_ascii(cells[c].ch);
    }
    if (used + length > out_size) break;
    memcpy(out + used, glyph, length);
    used += length;
  }
  return used;
}

bool screen_row_blank(const SCREEN& screen, int row) {
  if (row < 1 || row > SCREEN_ROWS) return true;
  for (const CELL& cell : screen.cells[row - 1])
    if (!is_blank(cell)) return false;
  return true;
}

void screen_snapshot(const SCREEN& screen, char* out, size_t out_size) {
  if (out == nullptr || out_size == 0) return;
  // One byte is kept back for the NUL, so an out_size of 1 gives an empty string.
  size_t limit = out_size - 1;
  size_t used = 0;
  // Whole characters only: a cut never leaves half a UTF-8 sequence.
  auto append = [&](const char* bytes, size_t length) {
    if (used + length > limit) return false;
    memcpy(out + used, bytes, length);
    used += length;
    return true;
  };
  int rows = SCREEN_ROWS;
  while (rows > 0) {
    bool empty = true;
    for (const CELL& cell : screen.cells[rows - 1]) empty = empty && is_blank(cell);
    if (!empty) break;
    --rows;
  }
  bool room = true;
  // The first piece that does not fit clears room and ends both loops, so nothing shorter is added
  // after a gap.
  for (int r = 0; r < rows && room; ++r) {
    int end = SCREEN_COLUMNS;
    while (end > 0 && is_blank(screen.cells[r][end - 1])) --end;
    for (int c = 0; c < end && room; ++c) {
      char glyph[4];
      room = append(glyph, cp437_utf8(screen.cells[r][c].ch, glyph));
    }
    room = room && append("\n", 1);
  }
  out[used] = '\0';
}
