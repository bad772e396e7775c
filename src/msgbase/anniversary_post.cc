// Posting one anniversary message and keeping the BBS's counters.
#include <cstdio>
#include <cstring>

#include "bbsdata/data_files.h"
#include "bbsdata/data_places.h"
#include "bbsdata/error_hook.h"
#include "bbsdata/io_causes.h"
#include "bbsdata/record_helpers.h"
#include "bbsdata/user_files.h"
#include "msgbase/anniversary_post.h"
#include "msgbase/message_body.h"
#include "msgbase/conference.h"
#include "msgbase/message_files.h"
#include "platform/ascii.h"
#include "platform/host.h"

namespace {

constexpr uint8_t HEADER_FLAG_CONFERENCE_BIT = 0x01;
constexpr uint8_t HEADER_FLAG_PRIVATE = 0x04;

void format_date_time(char* out, size_t out_size) {
  // One reading of the clock: a date and a time read apart could straddle midnight.
  LOCAL_TIME now = local_time_now();
  std::snprintf(out, out_size, "%02d/%02d/%02d %02d:%02d", two_digits(now.month),
                two_digits(now.day), two_digits(now.year), two_digits(now.hour),
                two_digits(now.minute));
}

}  // namespace

// Record 1 afresh, so changes other nodes made since start-up are kept. A
// file that lost its record since start-up is named, never given one made
// from what the buffer held before.
void count_bbs_message() {
  DATAFILE<SYSDAT1DATA>& sysdat1 = sysdat1_file.file;
  sysdat1_file.open_default();
  if (!sysdat1.is_open) return;
  if (!sysdat1.holds(1)) {
    note_record_shortage(sysdat1.stream, sizeof(SYSDAT1DATA), 1);
    error_hook("Possibly Corrupted Data File: %s", sysdat1.path);
  } else {
    sysdat1.update(1, [](SYSDAT1DATA& record) {
      const uint16_t posted = static_cast<uint16_t>(record.messages_posted.get() + 1);
      record.messages_posted.set(static_cast<int16_t>(posted));
      return true;
    });
  }
  sysdat1.close();
}

POST_RESULT post_messages(POST_BATCH& batch) {
  batch.headers = 0;
  batch.counts_begun = false;
  batch.counted = 0;
  batch.counts = POST_COUNTS();
  if (batch.count <= 0) return POST_RESULT::posted;
  // A step that failed may still say it went through (a failed sync after
  // the write): the count of held errors is what tells.
  int errors = held_error_count();
  auto failed = [&errors] { return held_error_count() != errors; };
  // A text or header that fails ends its posting and those after it; the
  // ones before it go on, in a step of their own.
  auto go_on_after_failure = [&errors] {
    begin_held_step();
    errors = held_error_count();
  };
  int n = batch.count;
  static uint32_t text_offsets[POSTINGS_PER_SYNC], text_lengths[POSTINGS_PER_SYNC];
  const char* body = message_body != nullptr ? message_body : "";
  {
    STREAM texts;
    if (!open_message_text(texts, batch.conference, "TXT") || failed()) return POST_RESULT::no_message;
    int written = 0;
    while (written < n && append_message_text(texts, body, text_offsets[written], text_lengths[written]) &&
           !failed())
      ++written;
    if (written < n) {
      if (written == 0) return POST_RESULT::no_message;
      n = written;
      go_on_after_failure();
      stream_close(texts);
      // Any descriptor of the file syncs what it holds.
      if (!open_message_text(texts, batch.conference, "TXT") || failed()) return POST_RESULT::no_message;
    }
    if (!end_message_texts(texts) || failed()) return POST_RESULT::no_message;
  }

  int32_t first_number = 0;
  if (!take_message_numbers(batch.conference, n, first_number) || failed()) {
    release_message_number();
    return POST_RESULT::no_message;
  }
  const uint8_t conference_flags = mconf_file.file.record.flags[0];

  static MHDRDATA headers[POSTINGS_PER_SYNC];
  // The sender's name as stored.
  MHDRDATA names{};
  names.from_name.assign(batch.from_name);
  for (int i = 0; i < n; ++i) {
    MHDRDATA& header = headers[i];
    std::memset(&header, 0, sizeof header);
    char date_time[40];
    format_date_time(date_time, sizeof date_time);
    header.date_time.assign(date_time);
    header.from_name = names.from_name;
    header.to_name.assign(batch.to_names[i]);
    header.subject.assign(batch.subject);
    header.flags[0] = static_cast<uint8_t>((conference_flags & HEADER_FLAG_CONFERENCE_BIT) |
                                           (batch.private_flag ? HEADER_FLAG_PRIVATE : 0));
    header.text_offset.set(text_offsets[i]);
    header.text_length.set(text_lengths[i]);
    header.message_number.set(static_cast<int32_t>(static_cast<uint32_t>(first_number) +
                                                   static_cast<uint32_t>(i)));
    // Hashes of the names as stored, cut to their fields.
    header.from_hash.set(NameHash(header.from_name.c));
    header.to_hash.set(NameHash(header.to_name.c));
  }
  // All in one write: a power cut never keeps a later header and loses an
  // earlier one, which would leave a record of zeros among the messages.
  int32_t appended = 0;
  (void)append_message_headers(batch.conference, headers, n, appended);
  batch.headers = appended;
  if (appended < n && appended > 0) {
    // The first ones are in, and read by the BBS: synced and counted in a
    // step of their own. The numbers after them are skipped.
    n = appended;
    go_on_after_failure();
    if (!header_file.file.is_open) header_file.open_default(batch.conference);
  }
  // A header whose sync failed is there all the same, and read by the BBS.
  const bool synced = appended > 0 && end_message_headers() && !failed();
  if (appended == 0) header_file.file.close();
  release_message_number();
  if (appended == 0) return POST_RESULT::no_message;
  // The headers are in: a failure from here is the counters', not the
  // messages'. After a failure the step has ended, so no count can be made.
  if (!synced) return POST_RESULT::counts_unfinished;
  if (batch.before_counts != nullptr) batch.before_counts();
  if (failed()) return POST_RESULT::counts_unfinished;
  batch.counts_begun = true;
  for (int i = 0; i < n; ++i) {
    // The names as the header stores them, cut to their fields.
    if (!count_message(names.from_name.c, batch.to_names[i], batch.conference, batch.counts))
      return POST_RESULT::counts_unfinished;
    ++batch.counted;
    batch.counts = POST_COUNTS();
  }
  return POST_RESULT::posted;
}

POST_RESULT post_anniversary_message(const POSTING& posting, POST_COUNTS* counts) {
  static POST_BATCH batch;
  batch.from_name = posting.from_name;
  batch.subject = posting.subject;
  batch.conference = posting.conference;
  batch.private_flag = posting.private_flag;
  batch.before_counts = posting.before_counts;
  batch.count = 1;
  MHDRDATA to{};
  to.to_name.assign(posting.to_name);
  to.to_name.copy_to(batch.to_names[0], sizeof batch.to_names[0]);
  const POST_RESULT result = post_messages(batch);
  if (counts != nullptr) {
    *counts = batch.counts;
    if (result == POST_RESULT::counts_unfinished && !batch.counts_begun) counts->left = ALL_COUNTS;
  }
  return result;
}

bool count_message(const char* from_name, const char* to_name, int16_t conference,
                   POST_COUNTS& counts) {
  const int errors = held_error_count();
  count_posted_message(from_name, to_name, conference, &counts);
  if (held_error_count() == errors) count_bbs_message();
  if (held_error_count() == errors) return true;
  counts.left |= COUNT_TOTAL;
  return false;
}

void count_posted_message(const char* from_name, const char* to_name, int16_t conference,
                          POST_COUNTS* counts) {
  POST_COUNTS own;
  POST_COUNTS& made = counts != nullptr ? *counts : own;
  const int errors = held_error_count();
  // Each update holds its record locked from read to write, and leaves alone a
  // record beyond the end of its file.
  made.sender = user_number_of(users_index, alias_index, from_name);
  add_posted_message(users_file, made.sender);
  if (held_error_count() != errors) {
    made.left |= COUNT_POSTED | COUNT_WAITING;
    return;
  }
  made.recipient = user_number_of(users_index, alias_index, to_name);
  if (made.recipient != -1) made.spm_record = spm_record_number(made.recipient, conference);
  add_waiting(spm_file, made.recipient, conference, 1, false);
  if (held_error_count() != errors) made.left |= COUNT_WAITING;
}

void sync_counts() {
  users_file.file.sync();
  spm_file.file.sync();
  // Closed after each count: a new descriptor syncs what the file holds.
  sysdat1_file.open_default();
  sysdat1_file.file.sync();
  sysdat1_file.file.close();
}
