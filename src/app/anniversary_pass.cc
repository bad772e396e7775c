#include "app/anniversary_pass.h"

#include <cstdio>
#include <cstring>

#include "app/journal.h"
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

namespace {

// Where both reports stood before a user's rows, to take them back.
struct REPORT_MARKS {
  DISPLAY_MARK display;
  long long plain;
};

REPORT_MARKS mark_reports(const RunContext& run) {
  return {display_mark(run.display_report), text_tell(run.plain_report)};
}

bool take_back_rows(RunContext& run, const REPORT_MARKS& marks) {
  const bool display = take_back_display_rows(run.display_report, marks.display);
  const bool plain = !run.plain_report.is_open || text_cut_back(run.plain_report, marks.plain);
  return display && plain;
}

constexpr const char* FINISH_ADVICE = "run Glimra again: it finishes the month";

// What became of a user whose raise or message failed, for the error line.
constinit char outcome[400] = "";

// The run ends here: a user raised without his message would never be
// selected again, so his raise is undone first, and the line says which.
[[noreturn]] void end_failed_user(RunContext& run, const RAISE& raise, const REPORT_MARKS& marks,
                                  bool changed_before, const char* advice_before) {
  const PUT_BACK result = put_user_back(raise);
  show_user_put_back(run.user_name, raise.level_before, result != PUT_BACK::failed);
  if (result == PUT_BACK::failed) {
    // The raise may stand: the month stays marked, as after any changed user.
    run.users_changed = true;
    set_standing_advice(FINISH_ADVICE);
    std::snprintf(outcome, sizeof outcome,
                  "%s (user %ld) may be left at level %d with no message: the raise could not "
                  "be undone; give the user level %d and level date %.8s again by hand",
                  run.user_name, long(raise.user_number), int(raise.level_after),
                  int(raise.level_before), raise.level_date_before);
    end_held_error(outcome);
  }
  // Not raised after all: the month is as the users before him left it.
  run.users_changed = changed_before;
  set_standing_advice(advice_before);
  if (run.anniversaries > 0) --run.anniversaries;
  const bool cut = take_back_rows(run, marks);
  char how[80];
  if (result == PUT_BACK::done)
    std::snprintf(how, sizeof how, "was put back to level %d", int(raise.level_before));
  else
    std::snprintf(how, sizeof how, "%s",
                  result == PUT_BACK::not_raised ? "was not raised"
                                                 : "was left as another program had changed it");
  std::snprintf(outcome, sizeof outcome, "%s (user %ld) %s and has no message%s; %s",
                run.user_name, long(raise.user_number), how,
                cut ? "; the reports do not list the user" : " (the reports still list the user)",
                changed_before ? "the users before were raised and sent their message"
                               : "no user was changed, and the month is left open: run Glimra "
                                 "again");
  end_held_error(outcome);
}

void list_raise_and_message(RunContext& run, int32_t user_number) {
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
  user.level.set(run.new_level);
  user.level_date.put(run.next_month_date);  // the bytes after its NUL are the BBS's
  raise.level_after = run.new_level;
  std::memcpy(raise.level_date_after, user.level_date.c, sizeof raise.level_date_after);
  const bool changed_before = run.users_changed;
  const char* advice_before = standing_advice_text();

  // From the raise until the message is in, a failure is held, not ended
  // on, so that the raise can be undone before the run ends.
  hold_fatal_errors();
  users_file.file.write(user_number);  // normalises, and releases the held lock
  // The raise on the disk before its message: a month run again after a
  // power cut never posts a user a second message.
  if (held_error_count() == 0) users_file.file.sync();
  if (held_error_count() != 0) end_failed_user(run, raise, marks, changed_before, advice_before);
  run.users_changed = true;  // the month stays marked from this write on
  // From the first user written on, a failure leaves the month marked with
  // users still to do; the journal lets the next start finish them.
  set_standing_advice(FINISH_ADVICE);

  POSTING posting;
  posting.from_name = run.sysop_name;
  posting.to_name = run.user_name;
  posting.subject = run.subject;
  posting.conference = run.conference;
  posting.private_flag = run.private_flag;
  posting.before_counts = mark_counting;
  const POST_RESULT result = post_anniversary_message(posting);
  if (result == POST_RESULT::no_message)
    end_failed_user(run, raise, marks, changed_before, advice_before);
  stop_holding_fatal_errors();
  if (run.messages_sent < INT16_MAX) ++run.messages_sent;
  // His message is in; what failed after it was a counter of the BBS's.
  if (result == POST_RESULT::counts_unfinished) end_held_error(nullptr);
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
    // Between two users: a signal stops the pass here, never inside one, so
    // nobody is raised without a message.
    if (stop_signal() != 0) break;
    spinner_step(user_number);
    if (next >= journal.count || journal.users[next].user_number != user_number) continue;
    const int32_t i = next++;
    const JOURNAL_USER& u = journal.users[i];
    // Read again under a lock held until the write, and decide on what is
    // there now: another node may have changed the user since the walk.
    users_file.file.read_held(user_number);
    if (!still_as_selected(u, run)) {
      users_file.file.release_held();
      mark_user(i, USER_MARK::passed_over);
      continue;
    }
    posting_for(i);
    list_raise_and_message(run, user_number);
  }
  run.last_user = user_number - 1;
}
