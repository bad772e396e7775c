#include "msgbase/message_files.h"

#include <cstdio>
#include <cstring>

#include "bbsdata/data_files.h"
#include "bbsdata/data_places.h"
#include "bbsdata/error_hook.h"
#include "bbsdata/io_causes.h"

namespace {

constexpr int64_t HEADER_SIZE = 1024;
// The end of a file another program keeps appending to may move many times;
// each move means that program got its write done, but do not wait forever.
constexpr int END_MOVED_TRIES = 1000;
// The conference whose header file append_message_headers keeps open.
constinit int16_t headers_open_for = 0;

// Locks `length` bytes at the end of the file (its length cut to whole
// `unit`s: a partial record at the end does not count), and checks under the
// lock that the end has not moved, since another program may append at the
// same moment. Null with the region held, else why it could not be had.
// The first guess is the length the open found; each look under the lock is
// the guess of the next try.
const char* lock_end(STREAM& stream, int64_t unit, int64_t length, int64_t& at) {
  int32_t before = known_file_length(stream);
  for (int tries = 0; tries < END_MOVED_TRIES; ++tries) {
    if (before < 0) return "its length cannot be read";
    at = before / unit * unit;
    if (!lock_region(stream, at, length, WAIT_FOR::file_end)) return transfer_fault_text(stream);
    const int32_t after = file_length(stream);
    if (after >= 0 && after / unit * unit == at) return nullptr;
    unlock_region(stream, at, length);
    before = after;
  }
  return "another program keeps writing to it";
}

// Whether `length` more bytes at `at` keep the file below 2 GiB; else the
// cause is noted.
bool room_below_limit(int64_t at, int64_t length) {
  if (at + length <= MESSAGE_FILE_MOST) return true;
  note_cause("it holds %lld bytes, and %lld more would pass %lld, the most a message file may "
             "hold; let the BBS's message maintenance make it smaller",
             static_cast<long long>(at), static_cast<long long>(length),
             static_cast<long long>(MESSAGE_FILE_MOST));
  return false;
}

}  // namespace

bool open_message_text(STREAM& stream, int16_t conference, const char* extension) {
  char name[32];
  int n = std::snprintf(name, sizeof name, "MWORK\\M%04d.%s", conference, extension);
  if (n < 0 || n >= static_cast<int>(sizeof name)) {
    error_hook("Unable to open: %s", "MWORK\\M????.??? (file name too long)");
    return false;
  }
  char path[DOS_PATH_SIZE];
  join_path(path, data_places.data_path, name);
  bool created = false;
  const OPEN_STATUS status = open_or_create(stream, path, created);
  // Looking only, a missing file would be created; stream.path names it.
  if (status == OPEN_STATUS::missing && (look_only != 0 || step_ended())) return false;
  if (status != OPEN_STATUS::ok) {
    note_open_cause(stream, path);
    error_hook("Unable to open: %s", path);
    return false;
  }
  return true;
}

bool append_message_text(STREAM& stream, const char* text, uint32_t& text_offset,
                         uint32_t& text_length) {
  const size_t length = std::strlen(text) + 1;
  int64_t end = 0;
  if (const char* why = lock_end(stream, 1, static_cast<int64_t>(length), end)) {
    note_transfer_cause(stream);
    stream_close(stream);
    error_hook("Unable to add a message to %s: %s", stream.path, why);
    return false;
  }
  if (!room_below_limit(end, static_cast<int64_t>(length))) {
    stream_close(stream);
    error_hook("Unable to add a message to %s: %s", stream.path, "it would reach 2 GiB");
    return false;
  }
  (void)stream_seek(stream, end);  // open, and end >= 0 from lock_end: cannot fail
  // The end is held (lock_end): the write takes no second lock and releases it.
  // No header is posted for a text that is not all there.
  if (locked_write(text, length, 1, stream) != 1) {
    const char* why = transfer_fault_text(stream);
    note_transfer_cause(stream);
    stream_close(stream);
    error_hook("Unable to write: %s: %s", stream.path, why);
    return false;
  }
  text_offset = static_cast<uint32_t>(end);
  text_length = static_cast<uint32_t>(length);
  return true;
}

bool end_message_texts(STREAM& stream) {
  // On the disk before a header points at them: after a power cut a header
  // never leads to a text that is not there.
  if (!stream_sync(stream)) {
    const char* why = transfer_fault_text(stream);
    note_transfer_cause(stream);
    stream_close(stream);
    error_hook("Unable to write: %s: %s", stream.path, why);
    return false;
  }
  stream_close(stream);
  return true;
}

int32_t append_message_headers(int16_t conference, MHDRDATA* headers, int32_t count,
                               int32_t& appended) {
  appended = 0;
  DATAFILE<MHDRDATA>& file = header_file.file;
  if (!file.is_open || headers_open_for != conference) header_file.open_default(conference);
  headers_open_for = conference;
  for (int32_t i = 0; i < count; ++i) normalise(headers[i]);
  // A failed write has released the end, and another program may have
  // appended there since: the one retry finds and locks the end again rather
  // than write where the end was.
  for (int attempt = 1;; ++attempt) {
    int64_t at = 0;
    int32_t fit = count;
    if (const char* why = lock_end(file.stream, HEADER_SIZE, HEADER_SIZE * fit, at)) {
      note_transfer_cause(file.stream);
      error_hook("Unable to add a message header to %s: %s", file.path, why);
      file.close();
      return 0;
    }
    if (!room_below_limit(at, HEADER_SIZE * fit)) {
      // As many as fit below the limit; the cause stays noted for the rest.
      fit = static_cast<int32_t>((MESSAGE_FILE_MOST - at) / HEADER_SIZE);
      if (fit <= 0) {
        unlock_region(file.stream, at, HEADER_SIZE * count);
        file.close();
        error_hook("Unable to add a message header to %s: %s", file.path, "it would reach 2 GiB");
        return 0;
      }
    }
    const int32_t record = static_cast<int32_t>(at / HEADER_SIZE) + 1;
    (void)stream_seek(file.stream, at);  // open, and at >= 0 from lock_end: cannot fail
    // The end is held (lock_end): the write takes no second lock and
    // releases the whole region held.
    const size_t written = locked_write(headers, sizeof(MHDRDATA), size_t(fit), file.stream);
    appended = static_cast<int32_t>(written);
    if (written == size_t(count)) return record;
    if (written == size_t(fit) && fit < count) {
      error_hook("Unable to add a message header to %s: %s", file.path, "it would reach 2 GiB");
      return record;
    }
    if (written > 0 || attempt >= 2) {
      const char* why = transfer_fault_text(file.stream);
      note_transfer_cause(file.stream);
      file.close();
      error_hook("Unable to write record %ld of %s: %s", long(record + int32_t(written)), file.path,
                 why);
      return written > 0 ? record : 0;
    }
    header_file.open_default(conference);  // a fresh open, as a failed transfer gets
  }
}

bool end_message_headers() {
  DATAFILE<MHDRDATA>& file = header_file.file;
  const int errors = held_error_count();
  // On the disk before the counters that count them.
  file.sync();
  file.close();
  return held_error_count() == errors;
}
