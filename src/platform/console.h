// The 80x25 colour text console. Every write lands in a screen model (a CP437
// byte and an attribute per cell, a cursor, the current attribute). How the
// model is shown is chosen once at start (platform/console_mode.h): on a
// terminal that can show it the changes are drawn with ANSI sequences (the
// first drawing clears the terminal), without colours under NO_COLOR, flushed
// before every pause and at exit; on any other terminal its rows are written
// as lines when final; otherwise the final screen is written to standard
// output as UTF-8 text when the program exits, whatever the exit.
#pragma once

#include "platform/printf_format.h"

#include "platform/screen.h"

// The program's console. Before console_start (in tests) it is the model
// alone: nothing is drawn or written at exit.
void console_start();  // once, first thing in main
// The console's last output: on a terminal, colours reset and the cursor
// below the screen, or the last rows; otherwise the final screen as text on
// standard output. Then the cause lines kept for after it. Once; false when
// it could not be written (a closed pipe excepted).
[[nodiscard]] bool console_finish();
const SCREEN& console_screen();
void console_reset();         // back to a blank screen, attribute 7, cursor home
void con_clear();
void con_goto(int column, int row);
void con_foreground(int colour);
void con_background(int colour);
void con_write(const char* text);
void con_printf(const char* format, ...) PRINTF_FORMAT(1, 2);
void con_tone(int hertz, int milliseconds);  // bell on a drawn screen, then a pause
void con_pause(int milliseconds);            // scaled; flushes first
void con_flush();
