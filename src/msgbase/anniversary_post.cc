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

POST_RESULT post_anniversary_message(const POSTING& posting, POST_COUNTS* counts) {
  POST_COUNTS own;
  POST_COUNTS& made = counts != nullptr ? *counts : own;
  made = POST_COUNTS();
  // A step that failed may still say it went through (a failed sync after
  // the write): the count of held errors is what tells.
  const int errors = held_error_count();
  auto failed = [errors] { return held_error_count() != errors; };
  uint32_t text_offset = 0, text_length = 0;
  const char* body = message_body != nullptr ? message_body : "";
  if (!append_message_text(posting.conference, body, text_offset, text_length) || failed())
    return POST_RESULT::no_message;

  int32_t number = 0;
  if (!take_message_number(posting.conference, number) || failed()) {
    release_message_number();
    return POST_RESULT::no_message;
  }
  const uint8_t conference_flags = mconf_file.file.record.flags[0];

  MHDRDATA& header = header_file.file.record;
  std::memset(&header, 0, sizeof header);
  char date_time[40];
  format_date_time(date_time, sizeof date_time);
  header.date_time.assign(date_time);
  header.from_name.assign(posting.from_name);
  header.to_name.assign(posting.to_name);
  header.subject.assign(posting.subject);
  header.flags[0] = static_cast<uint8_t>((conference_flags & HEADER_FLAG_CONFERENCE_BIT) |
                                         (posting.private_flag ? HEADER_FLAG_PRIVATE : 0));
  header.text_offset.set(text_offset);
  header.text_length.set(text_length);
  header.message_number.set(number);
  // Hashes of the names as stored, cut to their fields.
  header.from_hash.set(NameHash(header.from_name.c));
  header.to_hash.set(NameHash(header.to_name.c));

  // The names as stored, since the header buffer is reused by later reads.
  char from_name[sizeof header.from_name.c];
  char to_name[sizeof header.to_name.c];
  header.from_name.copy_to(from_name, sizeof from_name);
  header.to_name.copy_to(to_name, sizeof to_name);

  const bool appended = append_message_header(posting.conference) != 0;
  release_message_number();
  if (!appended) return POST_RESULT::no_message;
  // The header is in: a failure from here is the counters', not the message's.
  // A header whose sync failed is there too, and read by the BBS; the step
  // has ended, so none of the counts can be made.
  if (!failed() && posting.before_counts != nullptr) posting.before_counts();
  if (failed()) {
    made.left = ALL_COUNTS;
    return POST_RESULT::counts_unfinished;
  }
  count_posted_message(from_name, to_name, posting.conference, &made);
  if (failed()) {
    made.left |= COUNT_TOTAL;
    return POST_RESULT::counts_unfinished;
  }
  count_bbs_message();
  if (!failed()) return POST_RESULT::posted;
  made.left |= COUNT_TOTAL;
  return POST_RESULT::counts_unfinished;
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
