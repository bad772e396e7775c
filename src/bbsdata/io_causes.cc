/*
 * Turns what a failed step left in a STREAM (path, errno, fault, file kind) into the sentence
 * error_hook.h keeps for the next fatal error. Each note overwrites the cause noted before it, so
 * it belongs after the failure and just before the error is raised.
 */
#include "bbsdata/io_causes.h"

#include <cerrno>
#include <cstring>

#include "bbsdata/error_hook.h"
#include "platform/path_cause.h"

namespace {

// The stream's host path (or why there is none).
void host_of(const STREAM& stream, char* out, size_t out_size) {
  explain_dos_path(stream.path, 0, out, out_size);
}

}  // namespace

void note_open_cause(const STREAM& stream, const char* path) {
  const HOST_FILE& file = stream.file;
  // Something other than a regular file stood at the path, so the cause names that and the
  // permission advice below does not apply.
  if (file.kind != FILE_KIND::regular) {
    note_cause("%s: %s; put the BBS's own file there and run Glimra again",
               host_path_for(path).c_str(), host_failure_text(file));
    return;
  }
  note_path_cause(path, file.last_errno);
  if (file.last_errno == EACCES || file.last_errno == EPERM)
    note_advice("let the user Glimra runs as read and write it, and run Glimra again");
}

void note_record_shortage(const STREAM& stream, size_t record_size, int32_t min_records) {
  char host[400];
  host_of(stream, host, sizeof host);
  int64_t length = 0;
  HOST_FILE file = stream.file;  // host_length keeps an error in the copy
  if (!host_length(file, length)) length = 0;
  note_cause("%s holds %lld bytes, less than %ld record%s of %zu bytes%s", host,
             static_cast<long long>(length), long(min_records), min_records == 1 ? "" : "s",
             record_size, stream.created ? "; it did not exist, and was created empty" : "");
}

void note_transfer_cause(const STREAM& stream) {
  switch (stream.last_fault) {
    case TRANSFER_FAULT::lock_busy:
      note_lock_cause(stream);
      return;
    case TRANSFER_FAULT::end_of_file: {
      char host[400];
      host_of(stream, host, sizeof host);
      note_cause("%s ends before the record", host);
      return;
    }
    // Only these two rest on the errno; a busy lock and the end of the file are described in words
    // of their own.
    case TRANSFER_FAULT::none:
    case TRANSFER_FAULT::io_error:
      note_path_cause(stream.path, stream.last_errno);
      return;
  }
}

void note_lock_cause(const STREAM& stream) {
  char host[400];
  host_of(stream, host, sizeof host);
  const LOCK_WAIT& wait = lock_wait_now();
  // The program keeps one wait record, so its time counts only when it was for this path;
  // otherwise 0 is shown. Whole seconds: 2500 ms gives 2.
  const bool same = std::strcmp(wait.path, stream.path) == 0;
  note_cause("%s: another program held the record through every attempt, %lld s in all", host,
             static_cast<long long>(same ? wait.waited_ms / 1000 : 0));
}
