/*
 * Collects cells row by row and prints them only when the table is complete, because a column is
 * as wide as its widest title or cell. Callers set the columns, then start a row before adding its
 * cells from left to right. Numbers and plain strings become SHOWN_TEXT too, so each cell carries
 * its own column count.
 */
#include "text_table.h"

#include <cstring>

void table_add_row(TABLE& table) { table.rows.emplace_back(); }

void table_add_text(TABLE& table, const SHOWN_TEXT& cell) { table.rows.back().push_back(cell); }

void table_add_number(TABLE& table, long long value) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%lld", value);
  table_add_plain(table, digits);
}

void table_add_plain(TABLE& table, const char* ascii) {
  table_add_text(table, shown_text(ascii, std::strlen(ascii)));
}

namespace {

void print_cell(FILE* out, const char* text, size_t columns, size_t width, bool right, bool last) {
  // The test keeps the unsigned subtraction from wrapping: width 9 with 4 columns gives 5 blanks,
  // width 4 with 9 gives none.
  size_t pad = width > columns ? width - columns : 0;
  if (right)
    for (size_t i = 0; i < pad; ++i) std::fputc(' ', out);
  std::fputs(text, out);
  // A left-aligned last cell gets no padding, so its line has no trailing blanks from here.
  if (!right && !last)
    for (size_t i = 0; i < pad; ++i) std::fputc(' ', out);
}

}  // namespace

void table_print(const TABLE& table, FILE* out) {
  const size_t n = table.columns.size();
  std::vector<size_t> width(n);
  for (size_t c = 0; c < n; ++c) width[c] = std::strlen(table.columns[c].title);
  for (const auto& row : table.rows)
    for (size_t c = 0; c < n && c < row.size(); ++c)
      if (row[c].columns > width[c]) width[c] = row[c].columns;

  for (size_t c = 0; c < n; ++c) {
    if (c > 0) std::fputs("  ", out);
    const char* title = table.columns[c].title;
    print_cell(out, title, std::strlen(title), width[c], table.columns[c].right_aligned,
               c + 1 == n);
  }
  std::fputc('\n', out);
  for (size_t c = 0; c < n; ++c) {
    if (c > 0) std::fputs("  ", out);
    for (size_t i = 0; i < width[c]; ++i) std::fputc('-', out);
  }
  std::fputc('\n', out);
  for (const auto& row : table.rows) {
    for (size_t c = 0; c < n && c < row.size(); ++c) {
      if (c > 0) std::fputs("  ", out);
      print_cell(out, row[c].utf8.c_str(), row[c].columns, width[c],
                 table.columns[c].right_aligned, c + 1 == n);
    }
    std::fputc('\n', out);
  }
}
