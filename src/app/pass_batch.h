// The users the pass has raised whose messages are still to be posted: their
// postings are made together (msgbase/anniversary_post.h, POSTINGS_PER_SYNC),
// so that they share their syncs. From the batch's first raise until its
// messages are in, fatal errors and stops are held, and a failure anywhere
// puts back every user of the batch left without his message before the run
// ends.
#pragma once

#include <cstdint>

#include "app/put_back.h"
#include "app/run_context.h"
#include "reports/display_report.h"

// Where both reports stood before a user's rows, to take them back.
struct REPORT_MARKS {
  DISPLAY_MARK display;
  long long plain;
};
REPORT_MARKS mark_reports(const RunContext& run);

bool batch_empty();
bool batch_full();
// Before a user's raise: a batch begins with him when it is empty (errors and
// stops held from here, and the month as it stood kept, for a batch put back
// whole).
void begin_batch_user(RunContext& run);
// The user raised: his journal index, his raise, where the reports stood
// before his rows (run.user_name is his name).
void add_to_batch(const RunContext& run, int32_t journal_index, const RAISE& raise,
                  const REPORT_MARKS& marks);
// Posts the batch's messages and empties it; errors and stops are no longer
// held. A failure ends the run, as end_failed_user says.
void post_batch(RunContext& run);
// The pass's own failure at a user not in the batch, after his raise was
// tried: he is put back, the batch before him is posted, and the run ends
// with a line that says what became of each user the failure concerns.
[[noreturn]] void end_failed_user(RunContext& run, const RAISE& raise, const REPORT_MARKS& marks);
// A failure held before the next user's raise (his record's read): the
// batch is posted, and the run ends on the failure.
[[noreturn]] void end_failed_before_raise(RunContext& run);
