// Who is an anniversary user, and the home town the reports show.
#pragma once

#include <cstddef>
#include <cstdint>

// The number the first two characters of a MM/DD/YY date form, read as a
// number is read from text: leading blanks, a sign, digits up to a non-digit.
// 0 when they hold no number. "05" and "5/" are 5.
int month_of_date(const char* date, size_t width);

// level below new_level (signed) and the first-call month is this month; the
// year is not looked at.
bool is_anniversary(int16_t level, int16_t new_level, const char* first_call_date,
                    size_t date_width, int16_t month);

// out (32 bytes) := town ", " region, cut to 31 characters. Each part is read
// within its width, NUL or not.
void join_home_town(char* out, const char* town, size_t town_width, const char* region,
                    size_t region_width);
