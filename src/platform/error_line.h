// The second voice of every failure: one line on standard error that says
// what the 80x25 screen cannot (the host path, the system's reason, what to
// do). The screen keeps the program's own words.
#pragma once

#include "platform/printf_format.h"

// Formats one line (at most 1023 bytes; no line end in format) and writes it
// to standard error as "glimra: <text>\n", never wrapped. The text is the
// BBS's (CP437) with host names in UTF-8, shown as linux_text shows them:
// UTF-8 under a UTF-8 locale, ASCII stand-ins otherwise; control bytes '?'.
void error_line(const char* format, ...) PRINTF_FORMAT(1, 2);

// True once a line could not be written whole (standard error closed or
// full; a closed pipe, whose reader chose not to read, does not count): a
// run that otherwise went through must not end with code 0.
bool error_line_lost();

// While the console draws on the terminal that standard error also shows,
// or keeps the screen for a log, lines are kept back (written in the middle
// of the screen they would tear it; in a log they would come before the
// screen they explain) and written when the console has left the terminal or
// written the screen. Released, the kept lines are written and count as lost
// when that fails. A line that finds no room left is written at once, with
// those kept before it: out of place rather than lost.
void hold_error_lines();
void release_error_lines();
// The kept lines, now, for a signal that ends the program: only write(),
// and each line written once whoever comes first.
void write_held_error_lines_now();
