// glimra --check's look at a run cut short: what GLIMRA.JNL in the current
// directory holds and what the next start would do with it, and which rule
// of GLIMRA.DAT's age applied. Changes nothing.
#pragma once

#include "app/check_report.h"

// Fills r's journal_* and marker_written/months_ago/recent; true when the
// month is open to the run whatever the marker says (a journal found). A
// journal that cannot be read is left for the caller to name as a problem
// (journal_why).
bool look_at_unfinished_month(CHECK_REPORT& r, int16_t month);
