// The program's own words on the screen, broken to fit (platform/line_breaks.h)
// between their column and the right edge, over the rows they are given.
#pragma once

#include "platform/printf_format.h"

// Writes text from (column, row) in the current colours, continuing rows at
// the same column; returns the rows used (at least 1, so what follows can be
// placed below it).
int con_write_fitted(int column, int row, int rows, const char* text);
int con_printf_fitted(int column, int row, int rows, const char* format, ...)
    PRINTF_FORMAT(4, 5);
