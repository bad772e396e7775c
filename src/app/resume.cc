#include "app/resume.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/calendar.h"
#include "app/counts_left.h"
#include "app/journal.h"
#include "app/posting_end.h"
#include "app/raised_users.h"
#include "app/run_marker.h"
#include "app/screens.h"
#include "bbsdata/data_files.h"
#include "bbsdata/error_hook.h"
#include "bbsdata/io_shared.h"
#include "msgbase/anniversary_post.h"
#include "msgbase/message_files.h"
#include "platform/error_line.h"
#include "platform/exit_codes.h"
#include "platform/host.h"
#include "platform/program_end.h"
#include "platform/stop_signals.h"
#include "reports/display_report.h"
#include "reports/plain_report.h"

namespace {

template <size_t N>
void copy_text(char (&to)[N], const char* from) {
  const size_t n = strnlen(from, N - 1);
  std::memcpy(to, from, n);
  to[n] = '\0';
}

bool same_month(const JOURNAL& j, const LOCAL_TIME& now) {
  return j.month == now.month && j.year == now.year;
}

// Which journaled users already have this month's message: a header past
// the journal's end of the header file, from the journal's sender, with its
// subject, to the user, pointing at a text past the journal's end of the
// text file that is all there. Each header stands for one user at most, the
// first in journal order still without one; the postings were made in that
// order, so the search goes on from the last user found.
void find_messages(const JOURNAL& j, std::vector<bool>& found) {
  found.assign(size_t(j.count), false);
  if (j.count == 0) return;
  int32_t text_end = 0;
  STREAM text;
  if (open_message_text(text, j.conference, "TXT")) {
    text_end = file_length(text);
    stream_close(text);
  }
  static MHDRDATA probe;
  probe.from_name.assign(j.from_name);
  probe.subject.assign(j.subject);
  header_file.open_default(j.conference);
  const int32_t headers = header_file.file.count();
  int32_t cursor = 0;
  for (int32_t r = j.header_records + 1; r <= headers; ++r) {
    header_file.file.read(r);
    const MHDRDATA& h = header_file.file.record;
    if (std::strncmp(h.from_name.c, probe.from_name.c, sizeof h.from_name.c) != 0 ||
        std::strncmp(h.subject.c, probe.subject.c, sizeof h.subject.c) != 0)
      continue;
    const int64_t offset = h.text_offset.get(), length = h.text_length.get();
    if (length < 1 || offset < j.text_length || offset + length > text_end) continue;
    for (int32_t k = 0; k < j.count; ++k) {
      const int32_t i = (cursor + k) % j.count;
      if (found[size_t(i)]) continue;
      probe.to_name.assign(j.users[i].name);
      if (std::strncmp(h.to_name.c, probe.to_name.c, sizeof h.to_name.c) != 0) continue;
      found[size_t(i)] = true;
      cursor = i + 1;
      break;
    }
  }
  header_file.file.close();
}

bool fields_hold(const USERSDATA& user, int16_t level, const char* level_date) {
  return user.level.get() == level &&
         std::strncmp(user.level_date.c, level_date, sizeof user.level_date.c) == 0;
}

void say_left_alone(const JOURNAL_USER& u, const USERSDATA& user) {
  char date[sizeof user.level_date.c + 1];
  user.level_date.copy_to(date, sizeof date);
  error_line("%s (user %ld) was left as he is: another program changed him since the run began "
             "(level %d, level date %s; the run found level %d and would have given %d)",
             u.name, long(u.user_number), int(user.level.get()), date, int(u.level_before),
             int(u.level_after));
}

// What a failed posting of the finishing left, for the run's end: the
// journal stays, so the next start takes up what is missing.
[[noreturn]] void end_failed_resume(RunContext& run, const JOURNAL_USER& u, POST_RESULT result,
                                    const POST_COUNTS& counts, const JOURNAL& j) {
  static char outcome[600];
  if (result == POST_RESULT::no_message) {
    std::snprintf(outcome, sizeof outcome,
                  "%s (user %ld) was raised and has no message yet: the next start posts it",
                  u.name, long(u.user_number));
  } else if (posting_counts_begun()) {
    counts_left_words(outcome, sizeof outcome, counts, j.from_name, u.name, u.user_number,
                      j.conference);
  } else {
    std::snprintf(outcome, sizeof outcome,
                  "%s (user %ld) was raised and sent the message; its counts were not made yet: "
                  "the next start makes them",
                  u.name, long(u.user_number));
  }
  end_failed_posting(run, outcome);
}

}  // namespace

bool find_unfinished_month(RunContext& run) {
  journal_place(run.home_dir);
  const char* reason = nullptr;
  switch (journal_read(month_journal, reason)) {
    case JOURNAL_READ::absent:
      return false;
    case JOURNAL_READ::read:
      break;
    case JOURNAL_READ::unreadable:
      show_journal_unreadable();
      error_line("%s, the journal of a run that was cut short, cannot be read: %s; nothing was "
                 "changed. Put the journal back as it was, or see from the reports and the "
                 "users which of its month is done, finish that by hand and delete it",
                 journal_host_path().c_str(), reason != nullptr ? reason : "unknown");
      program_exit(EXIT_NOT_DONE);
  }
  // A month begun and cut short before its users were chosen changed
  // nothing: it is run anew, this month's whatever the marker says.
  if (!month_journal.selected) {
    month_begun_found = same_month(month_journal, local_time_now());
    return false;
  }
  set_today(run, local_time_now());
  return true;
}

void take_journaled_month(RunContext& run) {
  const JOURNAL& j = month_journal;
  run.month = j.month;
  copy_text(run.next_month_date, j.next_month_date);
  run.new_level = j.new_level;
  run.conference = j.conference;
  run.private_flag = j.private_flag;
  run.move_display = j.move_display;
  copy_text(run.display_file, j.display_file);
  copy_text(run.row_colour_a, j.row_colour_a);
  copy_text(run.row_colour_b, j.row_colour_b);
  copy_text(run.month_name, j.month_name);
  copy_text(run.year2, j.year2);
  error_line("finishing the run of %s that stopped after %ld of %ld users", j.today,
             long(journal_users_finished(j)), long(j.count));
  // Once finished, this month is done: a plain start then says so.
  if (same_month(j, local_time_now()) && !write_marker_month(j.month))
    error_line("GLIMRA.DAT could not be written: a plain start this month will not be refused; "
               "the month is finished all the same");
}

void finish_journaled_pass(RunContext& run) {
  JOURNAL& j = month_journal;
  users_file.open_default();
  run.user_count = users_file.file.count();
  show_working_line();
  static std::vector<bool> found;
  find_messages(j, found);

  run.last_user = 0;
  for (int32_t i = 0; i < j.count; ++i) {
    if (stop_signal() != 0) return;
    const JOURNAL_USER& u = j.users[i];
    run.last_user = u.user_number;
    spinner_step(u.user_number);
    if (j.marks[i] == USER_MARK::passed_over) continue;
    copy_text(run.user_name, u.name);
    copy_text(run.first_call_date, u.first_call_date);
    if (run.anniversaries < INT16_MAX) ++run.anniversaries;
    write_display_row(run.display_report, u.name, u.home_town, u.first_call_date,
                      u.user_number);
    write_plain_row(run.plain_report, u.name, u.home_town, u.first_call_date, u.user_number);

    if (!users_file.file.holds(u.user_number)) {
      error_line("%s (user %ld) was left as he is: the user file no longer holds his record",
                 u.name, long(u.user_number));
      continue;
    }
    // As in the pass: a stop waits for this user's raise and message.
    hold_stops(true);
    users_file.file.read_held(u.user_number);
    USERSDATA& user = users_file.file.record;
    const bool raised = fields_hold(user, u.level_after, u.level_date_after);
    if (!raised && !fields_hold(user, u.level_before, u.level_date_before)) {
      users_file.file.release_held();
      hold_stops(false);
      say_left_alone(u, user);
      continue;
    }
    // As in the pass: one update of the record held since the read, made
    // again after a failed write only while he still has the journal's
    // before. His message needs no raise on the disk first: the journal
    // finds either.
    if (!raised) {
      const UPDATE made = users_file.file.update_held(u.user_number, [&](USERSDATA& record) {
        if (!fields_hold(record, u.level_before, u.level_date_before)) return false;
        record.level.set(u.level_after);
        std::memcpy(record.level_date.c, u.level_date_after, sizeof record.level_date.c);
        return true;
      });
      if (made == UPDATE::declined) {
        hold_stops(false);
        say_left_alone(u, users_file.file.record);
        continue;
      }
    } else {
      users_file.file.release_held();
    }
    run.users_changed = true;
    posting_for(i);
    // A failure is held, so that a stop that cut a lock wait short ends the
    // run as the stop.
    hold_fatal_errors();
    POST_RESULT result = POST_RESULT::posted;
    POST_COUNTS counts;
    if (!found[size_t(i)]) {
      POSTING posting;
      posting.from_name = j.from_name;
      posting.to_name = u.name;
      posting.subject = j.subject;
      posting.conference = j.conference;
      posting.private_flag = j.private_flag;
      posting.before_counts = mark_counting;
      result = post_anniversary_message(posting, &counts);
    } else if (j.marks[i] == USER_MARK::pending) {
      // His message is in and its counts were never begun.
      mark_counting();
      MHDRDATA names;
      names.from_name.assign(j.from_name);
      names.to_name.assign(u.name);
      if (held_error_count() == 0)
        (void)count_message(names.from_name.c, names.to_name.c, j.conference, counts);
      if (held_error_count() != 0) result = POST_RESULT::counts_unfinished;
      if (!posting_counts_begun()) counts.left = ALL_COUNTS;
    }
    if (held_error_count() != 0) end_failed_resume(run, u, result, counts, j);
    stop_holding_fatal_errors();
    note_raised_user(u.name, u.user_number);
    if (run.messages_sent < INT16_MAX) ++run.messages_sent;
    hold_stops(false);
  }
  run.last_user = run.user_count;
}

bool journaled_month_was_earlier(const RunContext&) {
  return !same_month(month_journal, local_time_now());
}
