// Draws the screen model on an ANSI terminal. The renderer remembers what
// the terminal shows and sends only the cells that differ, with as few
// cursor and colour sequences as it can; output collects in a buffer that is
// written when it fills or when it is flushed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/screen.h"

struct TERMINAL {
  int fd = 1;
  bool utf8 = true;     // glyphs as UTF-8, else ASCII stand-ins
  bool colour = true;   // false: no attribute is ever sent (NO_COLOR)
  bool broken = false;  // a write failed: the terminal is gone, stop drawing
  bool cleared = false;  // until then the terminal shows what it held before us
  SCREEN shown;         // what the terminal shows, as far as we drew it
  bool cursor_known = false;
  int column = 1, row = 1;
  bool attr_known = false;
  uint8_t attr = 0x07;
  size_t used = 0;
  char out[8192] = {};
};

// Clears the terminal to blanks in attr and homes its cursor.
void terminal_clear(TERMINAL& term, uint8_t attr);
// Queues what it takes to make the terminal show model, cursor included.
void terminal_render(TERMINAL& term, const SCREEN& model);
void terminal_bell(TERMINAL& term);
// Leaves the terminal usable: colours reset (when any were sent), cursor on
// the row below the model's cursor.
void terminal_finish(TERMINAL& term, const SCREEN& model);
void terminal_flush(TERMINAL& term);

// The SGR sequence for a text attribute, e.g. "\x1b[0;5;91;40m"; returns
// its length (out holds at least 24 bytes).
size_t terminal_sgr(uint8_t attr, char* out);
