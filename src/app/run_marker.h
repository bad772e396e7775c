// GLIMRA.DAT: the month of the last run that got past this check.
#pragma once

#include <cstdint>

#include "app/run_context.h"

// The month GLIMRA.DAT holds: 0 when it holds no number, month - 1 when it
// cannot be opened, so that a missing marker never matches.
int16_t read_marker_month(int16_t month);

// Creates GLIMRA.DAT anew holding month; false when it could not be written.
bool write_marker_month(int16_t month);

// Puts GLIMRA.DAT back as it was before check_run_marker rewrote it (its
// bytes, or absent), for a run that stops before it changed anything; false
// when that could not be done.
[[nodiscard]] bool put_back_run_marker();

// Sets today and month from the clock; leaves through returning_exit when the
// marker shows this month, else rewrites it and returns.
void check_run_marker(RunContext& run);
