#include "app/pass_batch.h"

#include <cstdio>
#include <cstring>

#include "app/counts_left.h"
#include "app/journal.h"
#include "app/posting_end.h"
#include "app/raised_users.h"
#include "app/screens.h"
#include "bbsdata/error_hook.h"
#include "msgbase/anniversary_post.h"
#include "platform/error_line.h"
#include "platform/stop_signals.h"
#include "reports/plain_report.h"

REPORT_MARKS mark_reports(const RunContext& run) {
  return {display_mark(run.display_report), text_tell(run.plain_report)};
}

namespace {

constexpr const char* FINISH_ADVICE = "run Glimra again: it finishes the month";

struct BATCH_USER {
  int32_t journal_index;
  RAISE raise;
  REPORT_MARKS marks;
  char name[sizeof RunContext{}.user_name];
};

constinit BATCH_USER users[POSTINGS_PER_SYNC] = {};
constinit int user_count = 0;
// The month before the batch's first raise.
constinit bool changed_before = false;
constinit const char* advice_before = nullptr;
// Messages the batch got in (those before a failure).
constinit int batch_messages = 0;

// What became of each user a failure concerns, one sentence each, and the
// end's words.
constexpr int MOST_SENTENCES = POSTINGS_PER_SYNC + 1;
constinit char sentences[MOST_SENTENCES][400] = {};
constinit int sentence_count = 0;
constinit char outcome[600] = "";

char* next_sentence() {
  char* s = sentences[sentence_count < MOST_SENTENCES ? sentence_count++ : MOST_SENTENCES - 1];
  s[0] = '\0';
  return s;
}

bool take_back_rows(RunContext& run, const REPORT_MARKS& marks) {
  const bool display = take_back_display_rows(run.display_report, marks.display);
  const bool plain = !run.plain_report.is_open || text_cut_back(run.plain_report, marks.plain);
  return display && plain;
}

// A user without his message gets his old level back, and the reports'
// totals no longer count him; false when the raise may stand.
bool put_back(RunContext& run, const char* name, const RAISE& raise) {
  const PUT_BACK result = put_user_back(raise);
  show_user_put_back(name, raise.level_before, result != PUT_BACK::failed);
  if (result != PUT_BACK::failed && run.anniversaries > 0) --run.anniversaries;
  char* s = next_sentence();
  const long number = long(raise.user_number);
  switch (result) {
    case PUT_BACK::done:
      std::snprintf(s, sizeof sentences[0], "%s (user %ld) was put back to level %d and has no message",
                    name, number, int(raise.level_before));
      return true;
    case PUT_BACK::not_raised:
      std::snprintf(s, sizeof sentences[0], "%s (user %ld) was not raised and has no message", name,
                    number);
      return true;
    case PUT_BACK::taken_over:
      std::snprintf(s, sizeof sentences[0],
                    "%s (user %ld) was left as another program had changed it and has no message",
                    name, number);
      return true;
    case PUT_BACK::failed:
      break;
  }
  std::snprintf(s, sizeof sentences[0],
                "%s (user %ld) may be left at level %d with no message: the raise could not be "
                "undone; give the user level %d and level date %.8s again by hand",
                name, number, int(raise.level_after), int(raise.level_before),
                raise.level_date_before);
  return false;
}

void deferred_counts(const BATCH_USER& u) {
  std::snprintf(next_sentence(), sizeof sentences[0],
                "%s (user %ld) was raised and sent the message; its counts were not made yet: "
                "the next start makes them",
                u.name, long(u.raise.user_number));
}

void by_hand_counts(const RunContext& run, const BATCH_USER& u, const POST_COUNTS& counts) {
  counts_left_words(next_sentence(), sizeof sentences[0], counts, run.sysop_name, u.name,
                    u.raise.user_number, run.conference);
}

// What a batch that failed left, user by user: those with a message noted
// as raised, the counts of each said, those without put back. The index of
// the first user put back whose rows can go, and whether every put-back
// went through.
struct SETTLED {
  int put_back_from;  // user_count when nobody was put back
  bool all_undone;
};

SETTLED settle(RunContext& run, POST_RESULT result, const POST_BATCH& batch) {
  const int in = result == POST_RESULT::no_message ? 0 : batch.headers;
  for (int i = 0; i < in; ++i) {
    note_raised_user(users[i].name, users[i].raise.user_number);
    if (run.messages_sent < INT16_MAX) ++run.messages_sent;
  }
  if (result == POST_RESULT::counts_unfinished) {
    if (!batch.counts_begun) {
      for (int i = 0; i < in; ++i) deferred_counts(users[i]);
    } else {
      // Counted before it: nothing to say. Its own counts as far as they came.
      POST_COUNTS left = batch.counts;
      if (left.left == 0) left.left = ALL_COUNTS;
      by_hand_counts(run, users[batch.counted], left);
      // Those after it were begun and none made: back to the next start.
      begin_held_step();
      const int errors = held_error_count();
      const bool unmarked = unmark_counting(batch.counted + 1) && held_error_count() == errors;
      POST_COUNTS all;
      all.left = ALL_COUNTS;
      for (int i = batch.counted + 1; i < in; ++i) {
        if (unmarked) deferred_counts(users[i]);
        else by_hand_counts(run, users[i], all);
      }
    }
  }
  SETTLED settled = {user_count, true};
  for (int i = in; i < user_count; ++i) {
    if (!put_back(run, users[i].name, users[i].raise)) settled.all_undone = false;
  }
  if (in < user_count) settled.put_back_from = in;
  return settled;
}

// The counts and raises a failed run made, on the disk before it ends: its
// lines call them made, and their marks stand. A step of its own; its
// failure is only counted.
void sync_made_counts() {
  if (batch_messages == 0) return;
  begin_held_step();
  sync_counts();
}

// The run's end after a failure: one sentence alone goes into the line; more
// go on lines of their own above it.
[[noreturn]] void end_with_sentences(RunContext& run, const REPORT_MARKS* take_back_to,
                                     bool all_undone, bool anyone_put_back) {
  sync_made_counts();
  bool cut = false;
  if (take_back_to != nullptr && all_undone) cut = take_back_rows(run, *take_back_to);
  if (!all_undone || batch_messages > 0 || changed_before) {
    // Something of this month stands: it stays marked, for the next start.
    run.users_changed = true;
    set_standing_advice(FINISH_ADVICE);
  } else {
    // Nobody raised after all: the month is as the users before left it.
    run.users_changed = changed_before;
    set_standing_advice(advice_before);
  }
  const char* reports = !anyone_put_back ? ""
                        : cut ? "; the reports do not list the user"
                              : " (the reports still list the user)";
  const char* before = !anyone_put_back || !all_undone ? ""
                       : run.users_changed ? "; the users before were raised and sent their message"
                                           : "; no user was changed, and the month is left open: "
                                             "run Glimra again";
  if (sentence_count == 1) {
    std::snprintf(outcome, sizeof outcome, "%s%s%s", sentences[0], all_undone ? reports : "",
                  before);
  } else {
    for (int i = 0; i < sentence_count; ++i) error_line("%s", sentences[i]);
    std::snprintf(outcome, sizeof outcome, "%d users of the batch in hand are named above%s%s",
                  sentence_count,
                  !anyone_put_back ? ""
                  : cut            ? "; the reports do not list those put back"
                                   : " (the reports still list those put back)",
                  before);
  }
  user_count = 0;
  end_failed_posting(run, outcome);
}

// Posts the batch; on a failure what became of its users is said as
// sentences, and false is returned with `settled` saying what was put back.
bool post_or_settle(RunContext& run, SETTLED& settled) {
  settled = {user_count, true};
  if (user_count == 0) return true;
  // A step ended by the caller's own failure: the batch's postings are a step
  // of their own.
  if (held_error_count() != 0) begin_held_step();
  static POST_BATCH batch;
  static int32_t indexes[POSTINGS_PER_SYNC];
  batch.from_name = run.sysop_name;
  batch.subject = run.subject;
  batch.conference = run.conference;
  batch.private_flag = run.private_flag;
  batch.before_counts = mark_counting;
  batch.count = user_count;
  for (int i = 0; i < user_count; ++i) {
    indexes[i] = users[i].journal_index;
    MHDRDATA to{};
    to.to_name.assign(users[i].name);
    to.to_name.copy_to(batch.to_names[i], sizeof batch.to_names[i]);
  }
  postings_for(indexes, user_count);
  const POST_RESULT result = post_messages(batch);
  batch_messages = result == POST_RESULT::no_message ? 0 : batch.headers;
  if (result == POST_RESULT::posted && batch.headers == user_count) {
    for (int i = 0; i < user_count; ++i) {
      note_raised_user(users[i].name, users[i].raise.user_number);
      if (run.messages_sent < INT16_MAX) ++run.messages_sent;
    }
    user_count = 0;
    return true;
  }
  settled = settle(run, result, batch);
  return false;
}

}  // namespace

bool batch_empty() { return user_count == 0; }
bool batch_full() { return user_count >= POSTINGS_PER_SYNC; }

void begin_batch_user(RunContext& run) {
  if (user_count != 0) return;
  changed_before = run.users_changed;
  advice_before = standing_advice_text();
  sentence_count = 0;
  batch_messages = 0;
  hold_stops(true);
  hold_fatal_errors();
}

void add_to_batch(const RunContext& run, int32_t journal_index, const RAISE& raise,
                  const REPORT_MARKS& marks) {
  BATCH_USER& u = users[user_count++];
  u.journal_index = journal_index;
  u.raise = raise;
  u.marks = marks;
  std::snprintf(u.name, sizeof u.name, "%s", run.user_name);
}

void post_batch(RunContext& run) {
  if (user_count == 0) return;
  SETTLED settled;
  if (post_or_settle(run, settled)) {
    stop_holding_fatal_errors();
    // The raises and counts on the disk before the next batch's marks, and
    // before a stop held meanwhile ends the run.
    sync_counts();
    hold_stops(false);
    return;
  }
  const bool put = settled.put_back_from < user_count;
  const REPORT_MARKS* to = put ? &users[settled.put_back_from].marks : nullptr;
  end_with_sentences(run, to, settled.all_undone, put);
}

void end_failed_user(RunContext& run, const RAISE& raise, const REPORT_MARKS& marks) {
  // The batch first, so that the users before him get their messages; his
  // own sentence comes after theirs.
  SETTLED settled;
  const bool posted = post_or_settle(run, settled);
  static char name[sizeof run.user_name];
  std::snprintf(name, sizeof name, "%s", run.user_name);
  const bool undone = put_back(run, name, raise);
  const bool batch_put = !posted && settled.put_back_from < user_count;
  const REPORT_MARKS* to = batch_put ? &users[settled.put_back_from].marks : &marks;
  end_with_sentences(run, to, undone && settled.all_undone, true);
}

void end_failed_before_raise(RunContext& run) {
  SETTLED settled;
  if (post_or_settle(run, settled)) {
    sync_made_counts();
    if (run.users_changed) set_standing_advice(FINISH_ADVICE);
    end_failed_posting(run, nullptr);
  }
  const bool put = settled.put_back_from < user_count;
  const REPORT_MARKS* to = put ? &users[settled.put_back_from].marks : nullptr;
  end_with_sentences(run, to, settled.all_undone, put);
}
