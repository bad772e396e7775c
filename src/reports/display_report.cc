/*
 * Writes the colour-coded report in a fixed order: start makes the file and its header, rows
 * follow in two alternating colours, and finish adds the total and puts the file in place.
 * DISPLAY_REPORT carries the open file and the colour toggle between the calls. A mark taken
 * before a row lets that row be cut off again with the toggle restored. An empty file name means
 * that no report is wanted, and then finish still reports success.
 */
#include "reports/display_report.h"

#include <cerrno>
#include <cstring>

#include "reports/report_lines.h"

namespace {

constexpr size_t BOX_WIDTH = 76;
constexpr size_t BBS_NAME_FIELD = 38;
constexpr char SINGLE_LINE = char(196);
constexpr char DOUBLE_LINE = char(205);

void put_box_line(TEXT_FILE& file, char byte) {
  text_puts(file, "@X05");
  put_run(file, byte, BOX_WIDTH);
  put_line_end(file);
}

void copy_colour(char* field, const char* colour) {
  size_t length = bounded_length(colour, ROW_COLOUR_CHARS);
  // The length is at most 5, which leaves room for the terminator in the 6-byte field. A null
  // colour has length 0 and must not reach memcpy.
  if (length > 0) std::memcpy(field, colour, length);
  field[length] = '\0';
}

}  // namespace

bool start_display_report(DISPLAY_REPORT& report, const char* dir, const char* display_file,
                          const char* row_colour_a, const char* row_colour_b,
                          const char* bbs_name, const LOCAL_TIME& now) {
  copy_colour(report.row_colour_a, row_colour_a);
  copy_colour(report.row_colour_b, row_colour_b);
  report.next_row_b = false;

  // The name is the settings' own; a longer one is refused rather than cut,
  // so another file is never opened in its place.
  size_t name_length = bounded_length(display_file, DISPLAY_FILE_CHARS + 1);
  drop_report(report.file);  // a report of an earlier start, already judged
  // The colours and the toggle are already set, but the file stays closed, which the later calls
  // take as no report.
  if (name_length == 0) return true;
  // The name was measured up to one character past the limit: a result of 15 shows that it is too
  // long without reading further.
  if (name_length > DISPLAY_FILE_CHARS) {
    report.file.failed = true;
    report.file.file.last_errno = ENAMETOOLONG;
    return false;
  }
  if (!open_report_file(report.file, dir, display_file, DISPLAY_TEMP_NAME)) return false;

  char date[9], time[9];
  format_date(now, date);
  format_time(now, time);
  TEXT_FILE& file = report.file;
  text_puts(file, "@CLS@@X1F                       Glimra! (R)                    @X1F\n");
  text_puts(file, "@X1F                   Brought To You By:@X9A ");
  size_t bbs_length = bounded_length(bbs_name, BBS_NAME_CHARS);
  put_bounded(file, bbs_name, BBS_NAME_CHARS);
  // Pads the name to 38 columns: 11 characters get 27 blanks. A name of 38 to 50 characters gets
  // none; without the test the unsigned subtraction would wrap to a huge count.
  if (bbs_length < BBS_NAME_FIELD) put_run(file, ' ', BBS_NAME_FIELD - bbs_length);
  text_puts(file, "@X1F\n");
  text_printf(file, "@X1F                    Report Created On: %s At %s                 @X1F\n\n",
              date, time);
  put_box_line(file, SINGLE_LINE);
  text_puts(file,
            "@X0B*@X0F        User Name       @X0B    *@X0F      Home Town       @X0B*"
            "@X0F Anniversary @X0B* @X0FUser # @X0B*\n");
  put_box_line(file, DOUBLE_LINE);
  return true;
}

void write_display_row(DISPLAY_REPORT& report, const char* user_name, const char* home_town,
                       const char* first_call_date, int32_t user_number) {
  put_bounded(report.file, report.next_row_b ? report.row_colour_b : report.row_colour_a,
              ROW_COLOUR_CHARS);
  // Flipped after the colour is chosen, so the first row takes colour A and the second colour B.
  report.next_row_b = !report.next_row_b;
  put_row_fields(report.file, user_name, home_town, first_call_date, user_number);
  put_run(report.file, ' ', 4);
  put_line_end(report.file);
}

DISPLAY_MARK display_mark(const DISPLAY_REPORT& report) {
  return {text_tell(report.file), report.next_row_b};
}

bool take_back_display_rows(DISPLAY_REPORT& report, const DISPLAY_MARK& mark) {
  if (!report.file.is_open) return true;  // no display report asked for
  // The toggle goes back with the position. Otherwise, after one row is taken back, the next would
  // have the same colour as the row above it.
  report.next_row_b = mark.next_row_b;
  return text_cut_back(report.file, mark.at);
}

bool finish_display_report(DISPLAY_REPORT& report, int16_t anniversaries, const char* version) {
  TEXT_FILE& file = report.file;
  // A file that is not open has two meanings: with failed set the report could not be made, and
  // without it none was asked for, which counts as success.
  if (!file.is_open) return !file.failed;
  put_box_line(file, SINGLE_LINE);
  text_printf(file,
              "                        @X0F T O T A L  A N N I V E R S A R Y S !  --->@X8C   %d\n",
              int(anniversaries));
  put_box_line(file, DOUBLE_LINE);
  text_puts(file, "@X09GLIMRA @X0B");
  put_bounded(file, version, VERSION_CHARS);
  text_puts(file, " \n");
  text_puts(file, "@X08@PAUSE@\n");
  return finish_report_file(file);
}
