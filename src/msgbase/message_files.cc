#include "msgbase/message_files.h"

#include <cstdio>
#include <cstring>

#include "bbsdata/data_files.h"
#include "bbsdata/data_places.h"
#include "bbsdata/error_hook.h"

namespace {

constexpr int64_t HEADER_SIZE = 1024;
// The end of a file another program keeps appending to may move many times;
// each move means that program got its write done, but do not wait forever.
constexpr int END_MOVED_TRIES = 1000;

}  // namespace

bool open_message_text(STREAM& stream, int16_t conference, const char* extension) {
  char name[32];
  int n = std::snprintf(name, sizeof name, "MWORK\\M%04d.%s", conference, extension);
  if (n < 0 || n >= static_cast<int>(sizeof name)) {
    error_hook("Unable to open: %s", "MWORK\\M????.??? (file name too long)");
    return false;
  }
  char path[82];
  join_path(path, data_places.data_path, name);
  OPEN_STATUS status = shared_open(stream, path, "r+b", SHARE_DENY_NONE);
  // Created without emptying: another program may be creating it this moment.
  if (status == OPEN_STATUS::missing) status = shared_open(stream, path, "c+b", SHARE_DENY_NONE);
  if (status != OPEN_STATUS::ok) {
    error_hook("Unable to open: %s", path);
    return false;
  }
  return true;
}

bool append_message_text(int16_t conference, const char* text, uint32_t& text_offset,
                         uint32_t& text_length) {
  STREAM stream;
  if (!open_message_text(stream, conference, "TXT")) return false;
  const size_t length = std::strlen(text) + 1;

  int32_t end = -1;
  for (int tries = 0;; ++tries) {
    end = file_length(stream);
    if (end < 0) {
      stream_close(stream);
      error_hook("Unable to add a message to %s: its length cannot be read", stream.path);
      return false;
    }
    if (tries == END_MOVED_TRIES || !lock_region(stream, end, static_cast<int64_t>(length))) {
      stream_close(stream);
      error_hook("Unable to add a message to %s: %s", stream.path,
                 tries == END_MOVED_TRIES ? "another program keeps writing to it"
                                          : transfer_fault_text(stream));
      return false;
    }
    if (file_length(stream) == end) break;
    unlock_region(stream, end, static_cast<int64_t>(length));
  }

  stream_seek(stream, end);
  hold_lock = 1;  // the write below takes no second lock and releases ours
  size_t written = locked_write(text, length, 1, stream);
  hold_lock = 0;
  if (written != 1) {
    // No header is posted for a text that is not all there.
    stream_close(stream);
    error_hook("Unable to write: %s: %s", stream.path, transfer_fault_text(stream));
    return false;
  }
  stream_close(stream);
  text_offset = static_cast<uint32_t>(end);
  text_length = static_cast<uint32_t>(length);
  return true;
}

int32_t append_message_header(int16_t conference) {
  DATAFILE<MHDRDATA>& file = header_file.file;
  header_file.open_default(conference);
  for (int tries = 0;; ++tries) {
    const int32_t count = file.count();
    const int64_t at = static_cast<int64_t>(count) * HEADER_SIZE;
    if (tries == END_MOVED_TRIES || !lock_region(file.stream, at, HEADER_SIZE)) {
      const char* why = tries == END_MOVED_TRIES ? "another program keeps writing to it"
                                                 : transfer_fault_text(file.stream);
      error_hook("Unable to add a message header to %s: %s", file.path, why);
      file.close();
      return 0;
    }
    if (file.count() == count) {
      hold_lock = 1;  // write() takes no second lock and releases ours
      file.write(count + 1);
      hold_lock = 0;
      file.close();
      return count + 1;
    }
    unlock_region(file.stream, at, HEADER_SIZE);
  }
}
