/*
 * Writes the uncoloured report to a file named after month and year. Start opens it under a
 * temporary name and writes the header, rows are added one by one, and finish writes the total and
 * puts the file under its own name. The state between the calls is the caller's TEXT_FILE, so the
 * same one must be passed throughout.
 */
#include "reports/plain_report.h"

#include <cinttypes>
#include <cstdio>

#include "reports/report_lines.h"

namespace {

constexpr size_t RULE_WIDTH = 77;

void put_rule(TEXT_FILE& report, char byte) {
  put_run(report, byte, RULE_WIDTH);
  put_line_end(report);
}

}  // namespace

void plain_report_name(const char* month_name, const char* year2, char* out, size_t out_size) {
  // month_name holds at most 8 characters, year2 at most 3: "SEPTEM.96".
  std::snprintf(out, out_size, "%.8s.%.3s", month_name ? month_name : "", year2 ? year2 : "");
}

bool start_plain_report(TEXT_FILE& report, const char* dir, const char* month_name,
                        const char* year2, const char* bbs_name, const LOCAL_TIME& now) {
  // The longest name is 8 + 1 + 3 characters, 13 bytes with the terminator, so it is not cut here.
  char file_name[16];
  plain_report_name(month_name, year2, file_name, sizeof file_name);
  if (!open_report_file(report, dir, file_name, PLAIN_TEMP_NAME)) return false;

  char date[9], time[9];
  format_date(now, date);
  format_time(now, time);
  text_puts(report, "                         Glimra! (R)\n");
  text_puts(report, "                     Brought To You By: ");
  put_bounded(report, bbs_name, BBS_NAME_CHARS);
  put_line_end(report);
  text_printf(report, "                      Report Created On: %s At %s\n\n", date, time);
  put_rule(report, '-');
  text_puts(report, "*     User Name               *    Home Town        * Anniversary * User # *\n");
  put_rule(report, '=');
  return true;
}

void write_plain_row(TEXT_FILE& report, const char* user_name, const char* home_town,
                     const char* first_call_date, int32_t user_number) {
  put_row_fields(report, user_name, home_town, first_call_date, user_number);
  // Fewer blanks follow a longer number, so the line end stays in the same column for two to four
  // digits: 42 with 7 blanks, 420 with 6 and 1234 with 5 all take nine characters.
  size_t trailing = user_number < 100 ? 7 : user_number < 1000 ? 6 : 5;
  put_run(report, ' ', trailing);
  put_line_end(report);
}

bool finish_plain_report(TEXT_FILE& report, int16_t anniversaries, const char* version) {
  // This report is not optional, so one that was never opened is a failure, unlike a display
  // report nobody asked for.
  if (!report.is_open) return false;
  put_rule(report, '-');
  text_printf(report,
              "                        T O T A L  A N N I V E R S A R Y S  !  --->   %d\n",
              int(anniversaries));
  put_rule(report, '-');
  text_puts(report, "GLIMRA ");
  put_bounded(report, version, VERSION_CHARS);
  text_puts(report, " \n");
  return finish_report_file(report);
}
