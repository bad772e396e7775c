// Aligned plain-text tables: a header row, a rule, then the rows; columns
// two blanks apart, numbers right-aligned.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "shown_text.h"

struct TABLE_COLUMN {
  const char* title;
  bool right_aligned;
};

struct TABLE {
  std::vector<TABLE_COLUMN> columns;
  std::vector<std::vector<SHOWN_TEXT>> rows;
};

void table_add_row(TABLE& table);
void table_add_text(TABLE& table, const SHOWN_TEXT& cell);
void table_add_number(TABLE& table, long long value);
void table_add_plain(TABLE& table, const char* ascii);
void table_print(const TABLE& table, FILE* out);
