#include "app/journal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/anniversary_pass.h"
#include "app/screens.h"
#include "app/selection.h"
#include "bbsdata/data_files.h"
#include "bbsdata/error_hook.h"
#include "bbsdata/io_shared.h"
#include "msgbase/anniversary_post.h"
#include "msgbase/message_files.h"
#include "platform/error_line.h"
#include "platform/exit_codes.h"
#include "platform/program_end.h"

JOURNAL month_journal;
bool month_begun_found = false;
bool users_journaled = false;

namespace {

constinit int32_t posting_indexes[POSTINGS_PER_SYNC] = {};
constinit int posting_count = 0;

bool postings_in_journal() {
  return posting_count > 0 && posting_indexes[0] >= 0 &&
         posting_indexes[posting_count - 1] < month_journal.count;
}

bool write_posting_marks(USER_MARK mark, int from, bool sync) {
  for (int k = from; k < posting_count; ++k) month_journal.marks[posting_indexes[k]] = mark;
  return journal_marks_write(month_journal, posting_indexes[from],
                             posting_indexes[posting_count - 1], sync);
}

template <size_t N>
void copy_text(char (&to)[N], const char* from) {
  const size_t n = strnlen(from, N - 1);
  std::memcpy(to, from, n);
  to[n] = '\0';
}

// The conference's files as the pass finds them: a header or text past these
// ends is this month's or a node's, never one from before.
void note_conference_ends(JOURNAL& j) {
  header_file.open_default(j.conference);
  j.header_records = header_file.file.count();
  header_file.file.close();
  STREAM text;
  if (open_message_text(text, j.conference, "TXT")) {
    j.text_length = file_length(text);
    stream_close(text);
  }
  // For the record only: a node holding the counter is not waited for, and
  // the journal then says 0.
  mconf_file.open_default();
  static MCONFDATA conference;
  j.last_message_number = 0;
  if (mconf_file.file.read_run(j.conference, &conference, 1) == 1)
    j.last_message_number = conference.last_message_number.get();
  mconf_file.file.close();
}

}  // namespace

namespace {

void fill_head(JOURNAL& j, const RunContext& run) {
  j.month = run.month;
  const LOCAL_TIME now = local_time_now();
  j.year = static_cast<int16_t>(now.year);
  copy_text(j.today, run.today);
  copy_text(j.next_month_date, run.next_month_date);
  j.new_level = run.new_level;
  j.conference = run.conference;
  j.private_flag = run.private_flag;
  j.move_display = run.move_display;
  copy_text(j.display_file, run.display_file);
  copy_text(j.row_colour_a, run.row_colour_a);
  copy_text(j.row_colour_b, run.row_colour_b);
  copy_text(j.month_name, run.month_name);
  copy_text(j.year2, run.year2);
  copy_text(j.from_name, run.sysop_name);
  copy_text(j.subject, run.subject);
  j.user_count = run.user_count;
}

}  // namespace

bool write_begun_journal(const RunContext& run, const char*& reason) {
  static JOURNAL begun;
  fill_head(begun, run);
  begun.selected = false;
  begun.count = 0;
  return journal_write(begun, reason);
}

void begin_selection(const RunContext& run) {
  JOURNAL& j = month_journal;
  // Room for every record of the user file, taken once before the walk,
  // which then takes nothing from the heap per user.
  if (!journal_room(j, run.user_count)) {
    error_line("Not enough memory for the journal of %ld users", long(run.user_count));
    program_exit(EXIT_NOT_DONE);
  }
  j.count = 0;
  j.selected = true;
  fill_head(j, run);
}

void select_user(const RunContext& run, int32_t user_number) {
  JOURNAL& j = month_journal;
  if (j.count >= j.room) return;  // the file grew past its count: not visited
  const USERSDATA& user = users_file.file.record;
  JOURNAL_USER& u = j.users[j.count];
  u = JOURNAL_USER();
  u.user_number = user_number;
  u.level_before = user.level.get();
  std::memcpy(u.level_date_before, user.level_date.c, sizeof u.level_date_before);
  u.level_after = run.new_level;
  USERSDATA raised;
  std::memcpy(raised.level_date.c, user.level_date.c, sizeof raised.level_date.c);
  raised.level_date.put(run.next_month_date);  // as the raise writes it
  std::memcpy(u.level_date_after, raised.level_date.c, sizeof u.level_date_after);
  user.name.copy_to(u.name, sizeof u.name);
  user.first_call_date.copy_to(u.first_call_date, sizeof u.first_call_date);
  join_home_town(u.home_town, user.town.c, sizeof user.town.c, user.region.c,
                 sizeof user.region.c);
  j.marks[j.count] = USER_MARK::pending;
  ++j.count;
}

void write_month_journal(const RunContext& run) {
  JOURNAL& j = month_journal;
  // Nobody to change: the journal of the month begun says all there is (a
  // start after a stop runs the month anew, and chooses nobody again).
  if (j.count == 0) return;
  // The sender's name as the messages carry it.
  copy_text(j.from_name, run.sysop_name);
  tidy_sender_name(j.from_name);
  note_conference_ends(j);
  const char* reason = nullptr;
  if (journal_write(j, reason)) {
    users_journaled = true;
    return;
  }
  show_journal_unwritten(false);
  error_line("%s cannot be written (%s): it lets the next start finish a month cut short, so "
             "nothing was changed and the month is left open; make room or let Glimra write "
             "there, and run Glimra again",
             journal_host_path().c_str(), reason != nullptr ? reason : "unknown");
  program_exit(EXIT_NOT_DONE);
}

void postings_for(const int32_t* indexes, int count) {
  posting_count = count < POSTINGS_PER_SYNC ? count : POSTINGS_PER_SYNC;
  for (int k = 0; k < posting_count; ++k) posting_indexes[k] = indexes[k];
}

void posting_for(int32_t index) { postings_for(&index, 1); }

bool posting_counts_begun(int k) {
  return postings_in_journal() && k >= 0 && k < posting_count &&
         month_journal.marks[posting_indexes[k]] == USER_MARK::counting;
}

void mark_counting() {
  if (!postings_in_journal()) return;
  if (write_posting_marks(USER_MARK::counting, 0, true)) return;
  // Not known to be on the disk: the bytes are put back to "nothing known",
  // so that the next start, which finds the messages, makes the counts these
  // postings now give up. Should the sync's lost write still reach the disk,
  // the counts stay short, never doubled.
  (void)write_posting_marks(USER_MARK::pending, 0, false);
  const std::string path = journal_host_path();
  note_cause("%s: the mark that keeps a count from being made twice could not be synced",
             path.c_str());
  error_hook("Unable to write: %s", JOURNAL_FILE);
}

bool unmark_counting(int from) {
  if (!postings_in_journal() || from >= posting_count) return true;
  return write_posting_marks(USER_MARK::pending, from, true);
}

void mark_user(int32_t index, USER_MARK mark) {
  if (index < 0 || index >= month_journal.count) return;
  // Unsynced: a lost mark leaves the BBS's files to tell, as for a pending user.
  (void)journal_mark(month_journal, index, mark, false);
}

bool end_month_journal() {
  users_journaled = false;
  if (journal_remove()) return true;
  error_line("%s could not be removed: the month is done, and the next start will only look "
             "it through again and change nothing; delete it",
             journal_host_path().c_str());
  return false;
}
