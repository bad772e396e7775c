/*
 * Holds the writing steps both reports build on. Texts are measured with a width limit before they
 * are written, so a missing terminator does no harm within that width, and the row columns are
 * padded from the same measured lengths. The file helpers at the end open a report under a
 * temporary name and later either put it in place or discard it.
 */
#include "reports/report_lines.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/ascii.h"

namespace {

constexpr size_t NAME_COLUMN_WIDTH = 28;
constexpr size_t TOWN_COLUMN_WIDTH = 23;

// At least one blank, more to fill the column.
void put_column_gap(TEXT_FILE& file, size_t length, size_t column_width) {
  // In the 28-wide column a 10-character name gets 19 blanks and the next field starts after 29. A
  // text that fills or exceeds its column still gets one blank, which keeps the fields apart but
  // moves the rest of the row right.
  put_run(file, ' ', 1 + (length < column_width ? column_width - length : 0));
}

}  // namespace

size_t bounded_length(const char* text, size_t width) {
  return text == nullptr ? 0 : strnlen(text, width);
}

void put_bounded(TEXT_FILE& file, const char* text, size_t width) {
  text_write(file, text, bounded_length(text, width));
}

void put_run(TEXT_FILE& file, char byte, size_t count) {
  char run[80];
  std::memset(run, byte, sizeof run);
  while (count > 0) {
    // Counts above 80 go out in pieces: 100 is written as 80 and then 20.
    size_t part = count < sizeof run ? count : sizeof run;
    text_write(file, run, part);
    count -= part;
  }
}

void put_line_end(TEXT_FILE& file) { text_write(file, "\n", 1); }

void format_date(const LOCAL_TIME& now, char* date) {
  std::snprintf(date, 9, "%02d/%02d/%02d", two_digits(now.month), two_digits(now.day),
                two_digits(now.year));
}

void format_time(const LOCAL_TIME& now, char* time) {
  std::snprintf(time, 9, "%02d:%02d:%02d", two_digits(now.hour), two_digits(now.minute),
                two_digits(now.second));
}

void put_row_fields(TEXT_FILE& file, const char* user_name, const char* home_town,
                    const char* first_call_date, int32_t user_number) {
  put_bounded(file, user_name, USER_NAME_CHARS);
  put_column_gap(file, bounded_length(user_name, USER_NAME_CHARS), NAME_COLUMN_WIDTH);
  put_bounded(file, home_town, HOME_TOWN_CHARS);
  put_column_gap(file, bounded_length(home_town, HOME_TOWN_CHARS), TOWN_COLUMN_WIDTH);
  put_run(file, ' ', 3);
  put_bounded(file, first_call_date, FIRST_CALL_CHARS);
  put_run(file, ' ', 5);
  text_printf(file, "%" PRId32, user_number);
}

bool open_report_file(TEXT_FILE& file, const char* dir, const char* name, const char* temp_name) {
  char path[TEXT_PATH_SIZE];
  const size_t length = dir != nullptr ? std::strlen(dir) : 0;
  // An empty dir counts as already separated, so "A.TXT" stays relative to the current directory;
  // a backslash in front would make it a name in the drive's root.
  const bool separator = length == 0 || dir[length - 1] == '\\' || dir[length - 1] == '/';
  const int n = std::snprintf(path, sizeof path, "%s%s%s", length > 0 ? dir : "",
                              separator ? "" : "\\", name);
  // snprintf returns the length it needed, so a path that was cut is caught here and refused
  // before it could name a different file.
  if (n < 0 || size_t(n) >= sizeof path) {
    file.failed = true;
    file.file.last_errno = ENAMETOOLONG;
    return false;
  }
  return text_open_new(file, path, temp_name);
}

bool finish_report_file(TEXT_FILE& file) { return text_put_in_place(file); }

// The same step as finish_report_file; the difference is that the caller has written no footer.
bool keep_unfinished_report(TEXT_FILE& file) { return text_put_in_place(file); }

void drop_report(TEXT_FILE& file) { text_discard(file); }
