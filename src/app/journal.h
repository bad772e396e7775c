// The month's journal as the run keeps it: made from the selection walk,
// written before the first user is changed, each user's mark set as he is
// done, removed after the month's last step (app/journal_file.h has the file).
#pragma once

#include <cstdint>

#include "app/journal_file.h"
#include "app/run_context.h"

// The one journal of this start: the month being run or finished.
extern JOURNAL month_journal;

// Written just before GLIMRA.DAT marks the month (app/run_marker.cc): the
// journal of a month begun, so that a marker never stands without a journal
// until the month is done. False (errno words in `reason`) when it could not
// be written.
[[nodiscard]] bool write_begun_journal(const RunContext& run, const char*& reason);
// A start found a begun journal of this month (find_unfinished_month): the
// marker's month then does not refuse the run.
extern bool month_begun_found;
// The journal on the disk holds the chosen users (write_month_journal).
extern bool users_journaled;

// Empties the journal for a selection walk over user_count records.
void begin_selection(const RunContext& run);
// Adds the user held in users_file's record (record user_number) as the pass
// found him and as it will make him.
void select_user(const RunContext& run, int32_t user_number);
// Where the conference's message files end and what its counter holds, then
// the journal written whole: ends the run, nothing changed, when it cannot be.
void write_month_journal(const RunContext& run);

// The users whose postings are under way (indexes into the journal, rising),
// for the marks the postings set before their counts.
void postings_for(const int32_t* indexes, int count);
void posting_for(int32_t index);  // one
// Whether posting k of those has its "counting" mark set: its counts are
// then never made by a later start, and any it left unmade are for the
// sysop to add.
bool posting_counts_begun(int k = 0);
// POST_BATCH's before_counts: marks all of them counting, in one write and
// one sync. Marks that cannot be synced are a fatal data-file error: no
// count is made.
void mark_counting();
// Postings [from, count) back to "nothing known", synced, after their counts
// were begun and none made: the next start, which finds their messages,
// makes them. False when the disk refused it (their marks may stand).
bool unmark_counting(int from);
// Marks user `index` passed over (no sync: its loss only leaves the BBS's
// files to tell, as for a user not yet done).
void mark_user(int32_t index, USER_MARK mark);

// The month's last step is done: the journal removed and its removal synced.
// A journal that cannot be removed is said on standard error (the next start
// would only finish the month again, changing nothing); false then.
bool end_month_journal();
