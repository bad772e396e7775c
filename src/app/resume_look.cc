/*
 * Fills the report from the marker first and the journal second, so the marker's facts are there
 * whatever state the journal is in. The journal's state becomes one of four words, and only a
 * journal whose users were chosen goes on to the counts and the list of users still to do.
 */
#include "app/resume_look.h"

#include <cstdio>

#include "app/journal_file.h"
#include "app/run_marker.h"
#include "platform/host.h"

bool look_at_unfinished_month(CHECK_REPORT& r, int16_t month) {
  const LOCAL_TIME now = local_time_now();
  const MARKER_FACTS marker = read_marker(month, now);
  if (marker.time_known) {
    char written[16];
    std::snprintf(written, sizeof written, "%02d/%02d/%02d", marker.written.month,
                  marker.written.day, marker.written.year % 100);
    r.marker_written = written;
  }
  r.marker_months_ago = marker.months_ago;
  r.marker_recent = marker.recent;

  journal_place(nullptr);  // --check looks in the directory it was started in
  static JOURNAL journal;
  const char* reason = nullptr;
  switch (journal_read(journal, reason)) {
    case JOURNAL_READ::absent:
      r.journal = "none";
      return false;
    case JOURNAL_READ::unreadable:
      r.journal = "unreadable";
      r.journal_why = reason != nullptr ? reason : "unknown";
      return false;
    case JOURNAL_READ::read:
      break;
  }
  // The year is compared too: a journal of last year's March is not this March's.
  const bool this_month = journal.month == now.month && journal.year == now.year;
  if (!journal.selected) {
    // Cut short before the users were chosen: nothing was changed.
    r.journal = "begun";
    // A begun journal opens only its own month: one begun in March and looked at in April gives
    // false.
    return this_month;
  }
  r.journal = "unfinished";
  r.journal_run = journal.today;
  r.journal_earlier = !this_month;
  r.journal_users = journal.count;
  r.journal_finished = journal_users_finished(journal);
  for (int32_t i = 0; i < journal.count; ++i) {
    // finish_journaled_pass skips a passed_over user, and counts an already found message only
    // while its mark is pending.
    if (journal.marks[i] != USER_MARK::pending) continue;
    const JOURNAL_USER& u = journal.users[i];
    r.journal_to_do.push_back(
        {u.user_number, u.name, u.first_call_date, u.level_before, u.level_after});
  }
  return true;
}
