// A month a stop cut short, finished by the next start from its journal
// (app/journal_file.h): each journaled user gets only what the BBS's files
// show he is missing, so nobody is raised or messaged twice.
#pragma once

#include "app/run_context.h"

// At start, before the marker: true when GLIMRA.JNL holds an unfinished
// month (read whole into month_journal); the marker is then not asked. A
// journal that cannot be read whole ends the run (exit 1), nothing changed.
bool find_unfinished_month(RunContext& run);

// After the settings: the journaled month's own settings and names take
// their place (conference, level, the reports' names, ...), GLIMRA.DAT is
// made to mark that month, and standard error says what is being finished.
void take_journaled_month(RunContext& run);

// The pass of a journaled month: both reports list every journaled user;
// each is raised where he is not, messaged where no message of this month is
// found for him, and counted where his counts were not begun. A user someone
// else changed since is left alone and named. A signal stops it between two
// users (last_user), as the pass.
void finish_journaled_pass(RunContext& run);

// Whether the month finished was an earlier one than today's: this month's
// run then follows in the same start.
bool journaled_month_was_earlier(const RunContext& run);
