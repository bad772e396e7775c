// GLIMRA.DAT: the month of the last run that got past this check.
#pragma once

#include <cstdint>

#include "app/run_context.h"

// The month GLIMRA.DAT holds: 0 when it holds no number, month - 1 when it
// cannot be opened, so that a missing marker never matches.
int16_t read_marker_month(int16_t month);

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
