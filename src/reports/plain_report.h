// The plain-text report (JANUARY.96 ...), a DOS text file in the start-up
// directory; every line ends with CR LF. A report whose file could not be
// created is not open, and every writer then does nothing. The start and
// finish operations say whether the file was made and written whole; the
// reason is then host_failure_text(file.file).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host.h"
#include "platform/text_file.h"

// The plain report's file name: month_name, ".", year2 (JANUARY.96). The
// run checks the display report's name against it, so both use this one.
void plain_report_name(const char* month_name, const char* year2, char* out, size_t out_size);
// The name the plain report is written under until it is put in place.
constexpr const char* PLAIN_TEMP_NAME = "GLIMRA.$PR";
// `now` is the clock read when the header is written; `dir` is where the
// report goes (reports/report_lines.h). False when the file could not be
// made.
[[nodiscard]] bool start_plain_report(TEXT_FILE& report, const char* dir, const char* month_name,
                                      const char* year2, const char* bbs_name,
                                      const LOCAL_TIME& now);
void write_plain_row(TEXT_FILE& report, const char* user_name, const char* home_town,
                     const char* first_call_date, int32_t user_number);
// Writes the footer, commits the file to the disk and puts it in place over
// its name: false when
// any of the report did not reach the disk (or it was never made).
[[nodiscard]] bool finish_plain_report(TEXT_FILE& report, int16_t anniversaries,
                                       const char* version);
