// The screen for a terminal that cannot show it whole (a dumb terminal, a
// small window): its rows as plain lines, each written once, when final, top
// to bottom, so the terminal reads like the snapshot a log gets. No cursor
// codes, no colours, no bell.
#pragma once

#include <cstdint>

#include "platform/screen.h"

struct LINE_MODE {
  int fd = 1;
  bool utf8 = true;      // glyphs as UTF-8, else ASCII stand-ins
  bool broken = false;   // a write failed: the terminal is gone
  int written = 0;       // rows 1..written are out
  uint32_t scrolls = 0;  // the model's scrolls already accounted for
  uint8_t shown[SCREEN_ROWS][SCREEN_COLUMNS] = {};  // the characters of the rows out
};

// Rows 1..final_rows will not change: writes those not yet out, up to the
// last that holds text (blank rows wait for text below them). A row already
// out that changed all the same is written again, so nothing shown is lost.
void line_mode_settle(LINE_MODE& lines, const SCREEN& model, int final_rows);
