// glimra --check: the run's start-up, step by step through the run's own
// functions, in look-only mode: every file opened read-only, nothing created,
// emptied, moved or written, no lock held beyond one read. Each failure the
// run would meet is listed and the look goes on to the next step it can still
// make, so every problem is found at once.
#pragma once

#include "app/check_report.h"

// Fills report from the start-up directory and the environment the run would
// have. Leaves the current drive and directory as they were at its start.
void look_at_start_up(CHECK_REPORT& report);
