// The plain-text report (JANUARY.96 ...) and the BBS display report. Both are
// DOS text files in the start-up directory; every line ends with CR LF.
// A report whose file could not be created is not open, and every writer
// then does nothing. The start and finish operations say whether the file was
// made and written whole; the reason is then host_failure_text(file.file).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host.h"
#include "platform/text_file.h"

struct DISPLAY_REPORT {
  TEXT_FILE file;
  char row_colour_a[6];
  char row_colour_b[6];
  bool next_row_b;  // row_toggle: false until the first row is written
};

// The plain report's file name: month_name, ".", year2 (JANUARY.96). The
// run checks the display report's name against it, so both use this one.
void plain_report_name(const char* month_name, const char* year2, char* out, size_t out_size);
// `now` is the clock read when the header is written.
// False when the file could not be created.
[[nodiscard]] bool start_plain_report(TEXT_FILE& report, const char* month_name,
                                      const char* year2, const char* bbs_name,
                                      const LOCAL_TIME& now);
void write_plain_row(TEXT_FILE& report, const char* user_name, const char* home_town,
                     const char* first_call_date, int32_t user_number);
// Writes the footer, commits the file to the disk and closes it: false when
// any of the report did not reach the disk (or it was never made).
[[nodiscard]] bool finish_plain_report(TEXT_FILE& report, int16_t anniversaries,
                                       const char* version);

// False when the file could not be created (or its name is too long to be
// used as given). An empty name asks for no report: true, nothing made.
[[nodiscard]] bool start_display_report(DISPLAY_REPORT& report, const char* display_file,
                                        const char* row_colour_a, const char* row_colour_b,
                                        const char* bbs_name, const LOCAL_TIME& now);
void write_display_row(DISPLAY_REPORT& report, const char* user_name, const char* home_town,
                       const char* first_call_date, int32_t user_number);
// As finish_plain_report; true when no display report was asked for.
[[nodiscard]] bool finish_display_report(DISPLAY_REPORT& report, int16_t anniversaries,
                                         const char* version);
