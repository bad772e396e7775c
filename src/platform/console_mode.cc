#include "platform/console_mode.h"

#include <cstring>

#include "platform/screen.h"

CONSOLE_MODE choose_console_mode(const CONSOLE_FACTS& facts) {
  if (!facts.terminal) return CONSOLE_MODE::snapshot;
  const char* term = facts.term;
  if (term == nullptr || term[0] == '\0' || std::strcmp(term, "dumb") == 0)
    return CONSOLE_MODE::lines;
  // Our cursor sequences are ANSI ones: a terminal addressed otherwise would
  // show them as text.
  if (!facts.terminfo.found || !facts.terminfo.ansi_cursor) return CONSOLE_MODE::lines;
  // A smaller window wraps and scrolls the screen over itself; one that does
  // not tell its size may be anything.
  if (facts.columns < SCREEN_COLUMNS || facts.rows < SCREEN_ROWS) return CONSOLE_MODE::lines;
  if (facts.no_color != nullptr && facts.no_color[0] != '\0') return CONSOLE_MODE::plain;
  if (facts.terminfo.colours < 8) return CONSOLE_MODE::plain;
  return CONSOLE_MODE::colour;
}
