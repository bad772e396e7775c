#include "app/anniversary_pass.h"

#include <cstdio>
#include <cstring>

#include "app/journal.h"
#include "app/pass_batch.h"
#include "app/put_back.h"
#include "app/screens.h"
#include "app/selection.h"
#include "bbsdata/data_files.h"
#include "bbsdata/error_hook.h"
#include "msgbase/anniversary_post.h"
#include "platform/stop_signals.h"
#include "platform/tidy.h"
#include "reports/display_report.h"
#include "reports/plain_report.h"

bool is_anniversary_user(const USERSDATA& user, const RunContext& run) {
  return is_anniversary(user.level.get(), run.new_level, user.first_call_date.c,
                        sizeof user.first_call_date.c, run.month);
}

void tidy_sender_name(char* sysop_name) {
  strip_newline(sysop_name);
  trim_blanks(sysop_name);
  capitalise_words(sysop_name);
}

void stored_sender_name(const char* sysop_name, char* out, size_t out_size) {
  char tidied[sizeof RunContext{}.sysop_name];
  std::snprintf(tidied, sizeof tidied, "%s", sysop_name);
  tidy_sender_name(tidied);
  MHDRDATA header{};
  header.from_name.assign(tidied);
  header.from_name.copy_to(out, out_size);
}

namespace {

constexpr const char* FINISH_ADVICE = "run Glimra again: it finishes the month";

// The raise, as one update of the record the pass read and still holds; a
// read again after a failed write raises the user only while he still has
// the level and level date the pass saw.
void raise_user(const RAISE& raise) {
  DATAFILE<USERSDATA>& file = users_file.file;
  const UPDATE raised = file.update_held(raise.user_number, [&](USERSDATA& user) {
    if (!raise_fields_hold(user, raise.level_before, raise.level_date_before)) return false;
    user.level.set(raise.level_after);
    std::memcpy(user.level_date.c, raise.level_date_after, sizeof user.level_date.c);
    return true;
  });
  if (raised != UPDATE::declined) return;
  note_cause("its write failed, and another program changed the user's level or level date "
             "before it could be made again");
  error_hook("Unable to write record %ld of %s", long(raise.user_number), file.path);
}

// Lists the user held in users_file's record and raises him; his message
// goes with the batch's.
void list_and_raise(RunContext& run, int32_t journal_index, int32_t user_number) {
  USERSDATA& user = users_file.file.record;
  user.first_call_date.copy_to(run.first_call_date, sizeof run.first_call_date);
  user.name.copy_to(run.user_name, sizeof run.user_name);
  char home_town[32];
  join_home_town(home_town, user.town.c, sizeof user.town.c, user.region.c,
                 sizeof user.region.c);

  tidy_sender_name(run.sysop_name);
  const REPORT_MARKS marks = mark_reports(run);
  if (run.anniversaries < INT16_MAX) ++run.anniversaries;

  write_display_row(run.display_report, run.user_name, home_town, run.first_call_date,
                    user_number);
  write_plain_row(run.plain_report, run.user_name, home_town, run.first_call_date,
                  user_number);

  RAISE raise;
  raise.user_number = user_number;
  raise.level_before = user.level.get();
  std::memcpy(raise.level_date_before, user.level_date.c, sizeof raise.level_date_before);
  raise.level_after = run.new_level;
  {
    decltype(user.level_date) raised_date = user.level_date;
    raised_date.put(run.next_month_date);  // the bytes after its NUL are the BBS's
    std::memcpy(raise.level_date_after, raised_date.c, sizeof raise.level_date_after);
  }
  // From the batch's first raise until its messages are in, a failure is
  // held, not ended on, so that the raises can be undone before the run
  // ends. A raise is put on the disk with the batch's counts: should a power
  // cut lose it while his message stands, the next start finds the message
  // in the journal's range and makes the raise alone.
  begin_batch_user(run);
  raise_user(raise);
  if (held_error_count() != 0) end_failed_user(run, raise, marks);
  run.users_changed = true;  // the month stays marked from this write on
  // From the first user written on, a failure leaves the month marked with
  // users still to do; the journal lets the next start finish them.
  set_standing_advice(FINISH_ADVICE);
  add_to_batch(run, journal_index, raise, marks);
}

bool still_as_selected(const JOURNAL_USER& u, const RunContext& run) {
  const USERSDATA& user = users_file.file.record;
  return user.level.get() == u.level_before &&
         std::strncmp(user.level_date.c, u.level_date_before, sizeof user.level_date.c) == 0 &&
         is_anniversary_user(user, run);
}

}  // namespace

void anniversary_pass(RunContext& run) {
  users_file.open_default();  // open since start-up: this closes and reopens it
  run.user_count = users_file.file.count();
  show_working_line();
  // First the month's users, chosen by a walk that changes nothing; they go
  // into the journal before the first of them is changed.
  begin_selection(run);
  run.last_user = 0;
  // 32 bits: a file past 32,767 records is walked to its end.
  for (int32_t user_number = 1; user_number <= run.user_count; ++user_number) {
    // A signal stops the walk here: nothing has been changed yet.
    if (stop_signal() != 0) return;
    users_file.file.read(user_number);
    if (is_anniversary_user(users_file.file.record, run)) select_user(run, user_number);
  }
  write_month_journal(run);

  // Then the pass as the screen shows it, record by record, each journaled
  // user raised and messaged when it reaches him.
  const JOURNAL& journal = month_journal;
  int32_t next = 0;
  int32_t user_number = 1;
  for (; user_number <= run.user_count; ++user_number) {
    // Between two users a stop ends the pass at its next stop point (here,
    // the spinner's pause or a lock wait); the user in hand holds it off.
    run.last_user = user_number - 1;
    if (stop_signal() != 0) break;
    spinner_step(user_number);
    if (next >= journal.count || journal.users[next].user_number != user_number) continue;
    const int32_t i = next++;
    const JOURNAL_USER& u = journal.users[i];
    // Read again under a lock held until the write, and decide on what is
    // there now: another node may have changed the user since the walk.
    users_file.file.read_held(user_number);
    if (held_error_count() != 0) end_failed_before_raise(run);
    if (!still_as_selected(u, run)) {
      users_file.file.release_held();
      mark_user(i, USER_MARK::passed_over);
      continue;
    }
    // A stop that came while he was read: he is not taken in hand at all.
    if (stop_signal() != 0) {
      users_file.file.release_held();
      break;
    }
    list_and_raise(run, i, user_number);
    if (batch_full()) post_batch(run);
  }
  // The users raised since the last batch, before the pass ends (a stop
  // included: their messages go in first).
  post_batch(run);
  run.last_user = user_number - 1;
}
