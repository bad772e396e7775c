// How the run is shown, chosen once at start from what standard output is:
// a log or pipe gets the final screen as text; a terminal that can show the
// 80x25 screen gets it drawn, in colour unless NO_COLOR asks otherwise; any
// other terminal gets the screen's rows as lines, each once, when final.
#pragma once

#include "platform/terminfo.h"

enum class CONSOLE_MODE {
  snapshot,  // not a terminal: the final screen at exit
  colour,    // the screen drawn with cursor addressing and colours
  plain,     // the same, attributes off
  lines,     // rows written top to bottom as they become final
};

struct CONSOLE_FACTS {
  bool terminal = false;       // standard output is a terminal
  const char* term = nullptr;  // $TERM
  const char* no_color = nullptr;
  TERMINFO terminfo;           // the entry for term
  int columns = 0, rows = 0;   // the window; 0 when the terminal does not say
};

CONSOLE_MODE choose_console_mode(const CONSOLE_FACTS& facts);
