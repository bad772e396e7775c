// Pieces shared by the plain and the display report: bounded text, runs of
// one byte, the clock texts and the row fields both reports have in common.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host.h"
#include "platform/text_file.h"

// Widths of the texts the run hands in, terminator excluded. No writer reads
// past them, whether or not the caller's text ends in time.
constexpr size_t USER_NAME_CHARS = 80;
constexpr size_t HOME_TOWN_CHARS = 31;
constexpr size_t FIRST_CALL_CHARS = 9;
constexpr size_t BBS_NAME_CHARS = 50;
constexpr size_t VERSION_CHARS = 9;
constexpr size_t DISPLAY_FILE_CHARS = 14;
constexpr size_t ROW_COLOUR_CHARS = 5;

size_t bounded_length(const char* text, size_t width);  // 0 for null
void put_bounded(TEXT_FILE& file, const char* text, size_t width);
void put_run(TEXT_FILE& file, char byte, size_t count);
void put_line_end(TEXT_FILE& file);

// "MM/DD/YY" and "HH:MM:SS"; each buffer holds 9 bytes.
void format_date(const LOCAL_TIME& now, char* date);
void format_time(const LOCAL_TIME& now, char* time);

// Name, home town, first-call date and user number, each at its column; what
// follows the number differs between the reports.
void put_row_fields(TEXT_FILE& file, const char* user_name, const char* home_town,
                    const char* first_call_date, int32_t user_number);

// Both reports are made anew under a temporary name beside their own
// (reports/display_report.h, plain_report.h) and put in place at the end:
// `dir` is Glimra's directory as a whole DOS path ("" for the current one).
// False when it could not be made (the reason: text_failure_text).
[[nodiscard]] bool open_report_file(TEXT_FILE& file, const char* dir, const char* name,
                                    const char* temp_name);

// The last step of both reports: commits the file to the disk and puts it
// in place over its name, so the report survives a crash (and before it is
// moved). False when any of it did not reach the disk.
[[nodiscard]] bool finish_report_file(TEXT_FILE& file);

// A report ended before its footer: put in place as it stands (the rows of
// the users raised so far), or dropped, so its name keeps the file it had.
[[nodiscard]] bool keep_unfinished_report(TEXT_FILE& file);
void drop_report(TEXT_FILE& file);
