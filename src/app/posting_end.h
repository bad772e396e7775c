// How a run ends on a posting that failed: a failure of its own ends as a
// held fatal error; one that a stop signal caused (a lock wait it cut short)
// ends as the stop, with what became of the user in the stop's line.
#pragma once

#include "app/run_context.h"

// `outcome`: what became of the user, for the line (for a message that is in,
// which of its counts were not made).
[[noreturn]] void end_failed_posting(RunContext& run, const char* outcome);
