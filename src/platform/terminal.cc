/*
 * Brings a terminal into line with a screen model by sending the differences as ANSI sequences.
 * terminal_render compares the model with term.shown, a copy of what was last drawn, and queues
 * moves, colours and glyphs through put, which collects them until terminal_flush writes them out.
 * The remembered cursor and attribute let move_to and set_attr skip sequences that would change
 * nothing, so whatever is sent must keep them up to date or mark them unknown. Once a write fails,
 * broken is set and further output is dropped.
 */
#include "platform/terminal.h"

#include <errno.h>

#include <cstdio>
#include <cstring>

#include "platform/cp437.h"
#include "platform/host_streams.h"

namespace {

void put(TERMINAL& term, const char* bytes, size_t length) {
  if (term.broken) return;
  // The flush empties the buffer even on failure, so the copy below fits as long as one piece is
  // no longer than the buffer; the pieces sent here are a few bytes each.
  if (term.used + length > sizeof(term.out)) terminal_flush(term);
  memcpy(term.out + term.used, bytes, length);
  term.used += length;
}

void move_to(TERMINAL& term, int column, int row) {
  if (term.cursor_known && term.column == column && term.row == row) return;
  char sequence[16];
  // The sequence takes the row first, then the column, both from 1.
  int length = snprintf(sequence, sizeof(sequence), "\x1b[%d;%dH", row, column);
  put(term, sequence, static_cast<size_t>(length));
  term.cursor_known = true;
  term.column = column;
  term.row = row;
}

void set_attr(TERMINAL& term, uint8_t attr) {
  if (!term.colour || (term.attr_known && term.attr == attr)) return;
  char sequence[24];
  put(term, sequence, terminal_sgr(attr, sequence));
  term.attr_known = true;
  term.attr = attr;
}

bool same(const CELL& a, const CELL& b) { return a.ch == b.ch && a.attr == b.attr; }

}  // namespace

// The leading 0 resets everything, which is how an earlier blink is switched off. Attribute 0x1E
// has foreground 14, so 90 + 3 = 93, and background 1, so 40 + 4 = 44: "\x1b[0;93;44m".
size_t terminal_sgr(uint8_t attr, char* out) {
  // The PC palette orders blue and red the other way round from ANSI.
  static constexpr int ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int foreground = attr & 0x0F;
  int background = (attr >> 4) & 0x07;
  int code = (foreground < 8 ? 30 : 90) + ANSI[foreground & 7];
  int length = snprintf(out, 24, "\x1b[0;%s%d;%dm", (attr & 0x80) ? "5;" : "", code,
                        40 + ANSI[background]);
  return static_cast<size_t>(length);
}

void terminal_clear(TERMINAL& term, uint8_t attr) {
  set_attr(term, attr);
  put(term, "\x1b[2J\x1b[H", 7);
  term.cursor_known = true;
  term.column = 1;
  term.row = 1;
  // screen_clear fills with the screen's own attribute, so it must be set first.
  term.shown.attr = attr;
  screen_clear(term.shown);
  term.cleared = true;
}

void terminal_render(TERMINAL& term, const SCREEN& model) {
  // Whatever the terminal held before would show between our cells.
  if (!term.cleared) terminal_clear(term, SCREEN{}.attr);
  for (int r = 0; r < SCREEN_ROWS; ++r) {
    for (int c = 0; c < SCREEN_COLUMNS; ++c) {
      const CELL& want = model.cells[r][c];
      CELL& have = term.shown.cells[r][c];
      if (same(want, have)) continue;
      move_to(term, c + 1, r + 1);
      set_attr(term, want.attr);
      char glyph[4];
      size_t length = 1;
      if (term.utf8) {
        length = cp437_utf8(want.ch, glyph);
      } else {
        glyph[0] = cp437_ascii(want.ch);
      }
      put(term, glyph, length);
      have = want;
      // At the last column terminals differ on where the cursor waits.
      if (c + 1 == SCREEN_COLUMNS) {
        term.cursor_known = false;
      } else {
        // The terminal advanced by itself after the glyph; counting it here lets a changed
        // neighbour follow without a move sequence.
        ++term.column;
      }
    }
  }
  move_to(term, model.column, model.row);
}

void terminal_bell(TERMINAL& term) { put(term, "\a", 1); }

void terminal_finish(TERMINAL& term, const SCREEN& model) {
  terminal_render(term, model);
  if (term.colour) put(term, "\x1b[0m", 4);
  // The reset changed the terminal's colours behind the remembered attribute, so the next set_attr
  // must send its sequence.
  term.attr_known = false;
  // The line feed scrolls a terminal of 25 rows, so the prompt that follows
  // never overwrites the last screen.
  move_to(term, 1, model.row);
  put(term, "\r\n", 2);
  term.cursor_known = false;
  terminal_flush(term);
}

void terminal_flush(TERMINAL& term) {
  size_t done = 0;
  while (done < term.used && !term.broken) {
    const int64_t n = stream_write(term.fd, term.out + done, term.used - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      // A full output is waited for and the write retried; a wait that fails or runs out marks the
      // terminal broken.
      if (!stream_wait_writable(term.fd, 5000)) term.broken = true;
    } else {
      term.broken = true;
    }
  }
  // Whatever could not be written is discarded too, which keeps room for put.
  term.used = 0;
}
