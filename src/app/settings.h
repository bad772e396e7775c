// GLIMRA.CFG: eight values read with eight formatted scans.
#pragma once

#include "app/run_context.h"
#include "app/text_scan.h"
#include "platform/host_file.h"
#include "platform/utf8_to_cp437.h"

constexpr int SETTINGS_VALUES = 8;
constexpr int SETTINGS_NOTICES_KEPT = 16;

// What makes the run stop before anything changes. A number on line 3 or 4
// beyond 16 bits: kept as the C library would (a wrapped conference, a
// wrapped level) it would post to or raise the wrong users. A file short of
// a line: every later value is the next line's (the private answer takes the
// conference's number, the conference the level), so the run would post,
// raise or move on values the sysop never gave.
enum class UNFIT_KIND { out_of_range, line_missing, no_settings };

struct SETTINGS_UNFIT {
  UNFIT_KIND kind;
  int line;        // line of GLIMRA.CFG that holds it (line_missing: that the
                   // file ends before, when holds is empty)
  int value;       // out_of_range: 3 (conference) or 4 (new level);
                   // line_missing: the value the line should hold
  char text[24];   // out_of_range: the number as written
  char holds[40];  // line_missing: what the line holds, shortened
};

// What the scans did: the line each value came from, and every notice, each
// naming its line of GLIMRA.CFG (a value cut to its field, a line not taken
// whole). The first two notices are shown under the banner.
struct SETTINGS_NOTICES {
  int value_line[SETTINGS_VALUES];  // 0: the scan found nothing
  char line[SETTINGS_NOTICES_KEPT][256];
  int count;                        // every notice, also those not kept
  SETTINGS_UNFIT unfit[3];
  int unfit_count;
  CP437_LOSSES lost;                // characters without a CP437 form, each now '?'
};

// The name a notice gives value n (1 to 8): "conference", "new level", ...
const char* settings_value_name(int value);

// "GLIMRA.CFG line 3 holds 32768 as the conference, outside -32768 to 32767",
// "GLIMRA.CFG line 6 holds `@X0E`, where the move answer should be Y or N: a
// line seems to be missing above line 6".
void settings_unfit_text(const SETTINGS_UNFIT& unfit, char* out, size_t out_size);

// The eight scans and the fields derived from them (private_flag, move_display,
// bbs_drive). Fields a scan does not reach keep their values.
void scan_settings(SCANNER& in, RunContext& run, SETTINGS_NOTICES& notices);

// The most of GLIMRA.CFG that is read; a real one is a few lines.
constexpr size_t SETTINGS_READ_LIMIT = 64 * 1024;

// The settings text as the scans take it: judged UTF-8 or CP437 as a whole
// and converted in place, so the field widths count CP437 characters. `cut`:
// the read limit, not the file's end, stopped the text.
SCANNER scanner_over_settings_text(char* text, size_t length, bool cut,
                                   CP437_LOSSES* lost = nullptr);

// Opens GLIMRA.CFG in the current directory and scans it; false when it
// cannot be opened or read (`failed`, when given, gets the failing call's
// errno and what stood there). Shows nothing.
[[nodiscard]] bool read_settings(RunContext& run, SETTINGS_NOTICES& notices,
                                 HOST_FILE* failed = nullptr);

// The run's step: read_settings, the notices on rows 2 and 3. When GLIMRA.CFG
// cannot be opened: the error screen, then returning_exit. When a number does
// not fit or a line is missing: one line on the screen and on standard
// error, GLIMRA.DAT put back, exit EXIT_NOT_DONE.
void load_settings(RunContext& run);
