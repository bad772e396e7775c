// GLIMRA.DAT: the month of the last run that got past this check.
#pragma once

#include <cstdint>

#include "app/run_context.h"
#include "platform/host.h"

// The month GLIMRA.DAT holds: 0 when it holds no number, month - 1 when it
// cannot be opened, so that a missing marker never matches.
int16_t read_marker_month(int16_t month);

// GLIMRA.DAT holds a month and no year: it marks this month only when it was
// written within the last eleven months (its last-written time; a time in the
// future counts as recent, a clock set back must not run a month twice).
struct MARKER_FACTS {
  int16_t stored = 0;        // as read_marker_month gives it
  bool time_known = false;   // its last-written time could be read
  LOCAL_TIME written;        // that time, the host's local time
  int months_ago = 0;        // calendar months from written to now; < 0: the future
  bool recent = true;        // within the last eleven months, or no time known
  bool done = false;         // it marks this month as processed
};
MARKER_FACTS read_marker(int16_t month, const LOCAL_TIME& now);
// Calendar months from `written` to `now` (negative when written is later).
int months_between(const LOCAL_TIME& written, const LOCAL_TIME& now);
constexpr int MARKER_MOST_MONTHS = 11;

// Makes GLIMRA.DAT hold month, replaced whole (a kill leaves the old month
// or the new one); false when it could not be written.
[[nodiscard]] bool write_marker_month(int16_t month);

// Sets today and month from the clock; leaves through returning_exit when the
// marker shows this month, else rewrites it and returns. A marker that cannot
// be rewritten ends the run (exit 1) with nothing changed.
void check_run_marker(RunContext& run);

// An end step (app/end_steps.cc): a run that ends before its pass began
// changing users (every start-up failure, a stop) leaves the month open:
// GLIMRA.DAT as check_run_marker found it, its bytes or absent. Nothing when
// the marker was not rewritten, or the pass changed users or went through
// (RunContext's users_changed, pass_done).
void put_back_unless_kept();
