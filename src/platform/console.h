// The 80x25 colour text console. Every write lands in a screen model (a CP437
// byte and an attribute per cell, a cursor, the current attribute). On a
// terminal the changes are drawn with ANSI sequences (the first drawing
// clears the terminal), flushed before every pause and at exit; otherwise the
// final screen is written to standard output as UTF-8 text when the program
// exits, whatever the exit.
#pragma once

#include "platform/screen.h"

// The program's console. Before console_start (in tests) it is the model
// alone: nothing is drawn or written at exit.
void console_start();  // once, first thing in main
// The console's last output: on a terminal, colours reset and the cursor
// below the screen; otherwise the final screen as text on standard output.
// Once; false when it could not be written (a closed pipe excepted).
[[nodiscard]] bool console_finish();
const SCREEN& console_screen();
void console_reset();         // back to a blank screen, attribute 7, cursor home
bool console_is_terminal();
void con_clear();
void con_goto(int column, int row);
void con_foreground(int colour);
void con_background(int colour);
void con_write(const char* text);
void con_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void con_tone(int hertz, int milliseconds);  // bell on a terminal, then a pause
void con_pause(int milliseconds);            // scaled; flushes first
void con_flush();
