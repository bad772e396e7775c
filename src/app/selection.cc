/*
 * Tests and formats fixed-width text fields without keeping state: is_anniversary checks the level
 * first, then the month through month_of_date.
 */
#include "app/selection.h"

#include <cstring>

int month_of_date(const char* date, size_t width) {
  const size_t end = width < 2 ? width : 2;
  size_t i = 0;
  while (i < end && date[i] == ' ') ++i;
  bool negative = false;
  if (i < end && (date[i] == '+' || date[i] == '-')) {
    negative = date[i] == '-';
    ++i;
  }
  int value = 0;
  while (i < end && date[i] >= '0' && date[i] <= '9') value = value * 10 + (date[i++] - '0');
  // "-3" gives -3, which equals no month from 1 to 12.
  return negative ? -value : value;
}

bool is_anniversary(int16_t level, int16_t new_level, const char* first_call_date,
                    size_t date_width, int16_t month) {
  // An equal level is refused too.
  if (level >= new_level) return false;
  return month_of_date(first_call_date, date_width) == month;
}

void join_home_town(char* out, const char* town, size_t town_width, const char* region,
                    size_t region_width) {
  constexpr size_t LIMIT = 31;
  size_t n = 0;
  auto append = [&](const char* text, size_t width) {
    // n runs on across the calls: a 30-character town leaves room for the comma alone.
    for (size_t i = 0; i < width && text[i] != '\0' && n < LIMIT; ++i) out[n++] = text[i];
  };
  append(town, town_width);
  append(", ", 2);
  append(region, region_width);
  out[n] = '\0';
}
