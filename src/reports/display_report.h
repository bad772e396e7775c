// The BBS display report, with the BBS's colour codes: a DOS text file in the
// start-up directory, every line ended with CR LF, until the run moves it
// into the BBS (reports/display_move.h). As the plain report
// (reports/plain_report.h), one whose file could not be created is not open
// and every writer then does nothing; the reason of a false start or finish
// is host_failure_text(report.file.file).
#pragma once

#include <cstdint>

#include "platform/host.h"
#include "platform/text_file.h"

struct DISPLAY_REPORT {
  TEXT_FILE file;
  char row_colour_a[6];
  char row_colour_b[6];
  bool next_row_b;  // row_toggle: false until the first row is written
};

// The name the display report is written under until it is put in place.
constexpr const char* DISPLAY_TEMP_NAME = "GLIMRA.$DR";
// False when the file could not be made in `dir` (reports/report_lines.h),
// or its name is too long to be used as given. An empty name asks for no
// report: true, nothing made.
[[nodiscard]] bool start_display_report(DISPLAY_REPORT& report, const char* dir,
                                        const char* display_file,
                                        const char* row_colour_a, const char* row_colour_b,
                                        const char* bbs_name, const LOCAL_TIME& now);
void write_display_row(DISPLAY_REPORT& report, const char* user_name, const char* home_town,
                       const char* first_call_date, int32_t user_number);
// Where the next row goes: the rows written after it can be taken back,
// row colours included (a user whose raise was undone is not listed).
struct DISPLAY_MARK {
  long long at;
  bool next_row_b;
};
DISPLAY_MARK display_mark(const DISPLAY_REPORT& report);
[[nodiscard]] bool take_back_display_rows(DISPLAY_REPORT& report, const DISPLAY_MARK& mark);
// Writes the footer, commits the file to the disk and puts it in place over
// its name: false when
// any of it did not reach the disk (or it was never made); true when no
// display report was asked for.
[[nodiscard]] bool finish_display_report(DISPLAY_REPORT& report, int16_t anniversaries,
                                         const char* version);
