/*
 * Turns a clock reading into the run's date text and the month strings made from it. set_today
 * lays the date out in fixed columns and reads the month back from the first two; build_calendar
 * then uses that month and the year digits of the same text, so set_today must have run first.
 */
#include "app/calendar.h"

#include <cstdio>
#include <cstring>

#include "platform/ascii.h"

namespace {

struct MONTH_ENTRY {
  const char* next;
  const char* name;
};

// Spelled as the BBS's operators know the report names: "February" mixed case,
// September cut to six letters.
constexpr MONTH_ENTRY month_table[12] = {
    {"02", "JANUARY"}, {"03", "February"}, {"04", "MARCH"},   {"05", "APRIL"},
    {"06", "MAY"},     {"07", "JUNE"},     {"08", "JULY"},    {"09", "AUGUST"},
    {"10", "SEPTEM"},  {"11", "OCTOBER"},  {"12", "NOVEMBER"}, {"01", "DECEMBER"},
};

// Two digits of value % 100, leading zero included.
void put_two_digits(char* out, int value) {
  value = two_digits(value);
  out[0] = static_cast<char>('0' + value / 10);
  out[1] = static_cast<char>('0' + value % 10);
}

int two_digit_value(const char* digits) { return (digits[0] - '0') * 10 + (digits[1] - '0'); }

}  // namespace

void set_today(RunContext& run, const LOCAL_TIME& now) {
  put_two_digits(run.today, now.month);
  run.today[2] = '/';
  put_two_digits(run.today + 3, now.day);
  run.today[5] = '/';
  put_two_digits(run.today + 6, now.year);
  run.today[8] = '\0';
  run.month = static_cast<int16_t>(two_digit_value(run.today));
}

void build_calendar(RunContext& run) {
  // Keeps the table index within 0 to 11; for another month the strings stay as they were.
  if (run.month < 1 || run.month > 12) return;  // the clock gives 1..12
  const MONTH_ENTRY& entry = month_table[run.month - 1];
  std::snprintf(run.month_name, sizeof run.month_name, "%s", entry.name);
  run.year2[0] = run.today[6];
  run.year2[1] = run.today[7];
  run.year2[2] = '\0';
  // MM/01/YY
  std::memcpy(run.next_month_date, entry.next, 2);
  std::memcpy(run.next_month_date + 2, "/01/", 4);
  // December takes the next year: 12/15/24 gives year2 "24" and the date 01/01/25. In 99 the sum
  // is 100, which put_two_digits writes as 00.
  if (run.month == 12)
    put_two_digits(run.next_month_date + 6, two_digit_value(run.year2) + 1);
  else
    std::memcpy(run.next_month_date + 6, run.year2, 2);
  run.next_month_date[8] = '\0';
}
