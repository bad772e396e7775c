// The screen model: 80x25 cells of a CP437 byte and an attribute, a cursor
// and the current attribute, written by the rules a DOS text console follows.
// It draws nothing: the console (platform/console.h) owns the program's one
// model, and the terminal renderer (platform/terminal.h) draws a model.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int SCREEN_COLUMNS = 80;
constexpr int SCREEN_ROWS = 25;

struct CELL {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;  // bits 0-3 foreground, 4-6 background, 7 blink
};

struct SCREEN {
  CELL cells[SCREEN_ROWS][SCREEN_COLUMNS];
  int column = 1;  // 1..80
  int row = 1;     // 1..25
  uint8_t attr = 0x07;
  uint32_t scrolls = 0;  // rows scrolled off the top so far
  // Called just before a scroll, while the top row is still there.
  void (*before_scroll)(const SCREEN& screen) = nullptr;
};

void screen_clear(SCREEN& screen);
void screen_goto(SCREEN& screen, int column, int row);
void screen_foreground(SCREEN& screen, int colour);  // 128 + c: c blinking
void screen_background(SCREEN& screen, int colour);
void screen_write(SCREEN& screen, const char* bytes, size_t count);
// Rows as UTF-8 text, trailing blanks removed, trailing empty rows dropped.
void screen_snapshot(const SCREEN& screen, char* out, size_t out_size);
// Row 1..25 as text without trailing blanks and without a line end: UTF-8
// glyphs, or ASCII stand-ins. Whole glyphs only; returns the bytes used.
size_t screen_row_text(const SCREEN& screen, int row, bool utf8, char* out, size_t out_size);
bool screen_row_blank(const SCREEN& screen, int row);
