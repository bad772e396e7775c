// DATAFILE<T>: one BBS file of fixed-size records of type T, numbered from 1.
//
// Every record type T provides, as free functions found by overload:
//   void normalise(T& record);  // clears unused flag bits and reserved bytes
//                               // (does nothing for types with neither)
//
// In the run a failed read or write never returns. A transfer that fails is
// tried again after a reopen, but never without end: a region another program
// keeps locked is waited for through the rounds of WAIT_FOR::record (waits.h),
// each ended by a reopen; a read past the end of the file or an error of the
// disk gets one reopen. Then the run ends through error_hook with the record
// and the path. Where the hook returns (looking, or errors held) the step
// has ended (error_hook.h): the transfer says false, and every later one of
// the step does nothing.
//
// A change of a record read before goes through update(), never through
// read_held() and write() by hand: once a write has failed its lock is gone,
// and only a read under the next lock knows what another node wrote since.
#pragma once

#include <cstdint>
#include <cstring>

#include "bbsdata/error_hook.h"
#include "bbsdata/io_causes.h"
#include "bbsdata/io_shared.h"
#include "bbsdata/waits.h"

enum class UPDATE {
  written,
  declined,  // the change left the record as it was: nothing written
  failed,    // not read or not written (error_hook has been told)
};

template <typename T>
struct DATAFILE {
  int16_t is_open;
  STREAM stream;
  char path[DOS_PATH_SIZE];
  T record;

  DATAFILE() : is_open(0) { path[0] = '\0'; }
  ~DATAFILE() { close(); }
  DATAFILE(const DATAFILE&) = delete;
  DATAFILE& operator=(const DATAFILE&) = delete;

  void open(const char* file_path);  // close first; "r+b", else create
  int close();
  // True when the whole record was read into `record`.
  bool read(int32_t n);
  // read() with the stream's hold_lock set: the record's region stays locked
  // until the next write() of it (or release_held()), for a caller that
  // decides on what it read before it changes it. A write() into that
  // region is made once: a failed one is not repeated from a buffer read
  // under a lock that is gone.
  bool read_held(int32_t n);
  void release_held();
  void write(int32_t n);             // normalises `record` first
  // Record n read held, `change(record)` applied, written, as one unit: a
  // write that fails having written nothing is followed by a reopen, a new
  // read under the new lock and the change again, once; the record is never
  // written from a buffer its own read did not fill. A write cut short inside
  // the record is not made again: a read of the half-written record would
  // take part of the change for another node's, and make it twice. change returns false to leave the record
  // as it is (the lock is let go). The write is not synced.
  template <typename CHANGE>
  UPDATE update(int32_t n, CHANGE change);
  // update() for a caller that has just read record n with read_held() and
  // decided on it: the first change is made to that read, under the lock it
  // still holds, and only a write that failed reads again. Without that held
  // region it is update().
  template <typename CHANGE>
  UPDATE update_held(int32_t n, CHANGE change);
  // One transfer and no reopen, for callers whose locks a reopen would drop
  // (a pinned or held region): false, the stream saying why, when the whole
  // record did not move.
  [[nodiscard]] bool read_once(int32_t n);
  [[nodiscard]] bool write_once(int32_t n);  // normalises `record` first
  // Records n, n + 1, ... into `records` (at most `count`) in one locked
  // transfer, no reopen and no wait for a busy lock: the number of whole
  // records read, fewer at the end of the file, 0 when the transfer failed
  // (the stream says why). `record` is left as it was.
  int32_t read_run(int32_t n, T* records, int32_t count);
  // Puts what was written on the disk before the caller goes on, for writes
  // that later ones depend on after a power cut. The disk refusing it ends
  // the run through error_hook.
  void sync();
  int32_t count();
  // Whether record n lies inside the file: inside the length already known
  // to be there (the BBS's files do not shrink), else by the length taken now.
  bool holds(int32_t n);
  void check(int32_t min_records);

 private:
  bool transfer(int32_t n, bool writing, bool held);
  void reopen();
  bool region_holds(int32_t n) const;
  template <typename CHANGE>
  UPDATE change_and_write(int32_t n, CHANGE& change, bool read_first);
};

// Opens base + "\" + name. A path too long for the field is reported by
// join_path and nothing is opened.
template <typename T>
void open_joined(DATAFILE<T>& file, const char* base, const char* name) {
  char path[DOS_PATH_SIZE];
  join_path(path, base, name);
  if (path[0] != '\0') file.open(path);
}

template <typename T>
void DATAFILE<T>::open(const char* file_path) {
  if (is_open) close();
  // A path the field cannot hold is never opened cut short: that could be
  // another file.
  if (!copy_upper_path(path, file_path)) {
    path[0] = '\0';
    report_long_path(file_path);
    return;
  }
  bool created = false;
  const OPEN_STATUS status = open_or_create(stream, path, created);
  // Looking only, a missing file stays missing (and closed): it would be
  // created. After a step has ended, every file is missing and nothing more
  // is said.
  if (status == OPEN_STATUS::missing && (look_only != 0 || step_ended())) return;
  if (status != OPEN_STATUS::ok) {
    note_open_cause(stream, path);
    error_hook("Unable to open: %s", path);
    return;
  }
  stream.created = created;
  is_open = 1;
}

template <typename T>
int DATAFILE<T>::close() {
  if (!is_open) return 0;
  is_open = 0;
  return stream_close(stream);
}

template <typename T>
int32_t DATAFILE<T>::count() {
  if (!is_open) return 0;
  int32_t length = file_length(stream);
  // No count is better than a wrong one: 0 records would make a full file
  // look empty and send appends over its records.
  if (length < 0) {
    error_hook("Unable to read the length of %s: %s", path, transfer_fault_text(stream));
    return 0;
  }
  return length / static_cast<int32_t>(sizeof(T));
}

template <typename T>
bool DATAFILE<T>::holds(int32_t n) {
  if (!is_open || n < 1) return false;
  if (int64_t(n) * int64_t(sizeof(T)) <= stream.known_length) return true;
  return count() >= n;
}

template <typename T>
void DATAFILE<T>::check(int32_t min_records) {
  // Looking only, a file not there counts as the empty file the run would create.
  const bool counted = is_open || (look_only != 0 && path[0] != '\0');
  if (!counted || count() >= min_records) return;
  note_record_shortage(stream, sizeof(T), min_records);
  error_hook("Possibly Corrupted Data File: %s", path);
}

template <typename T>
bool DATAFILE<T>::read(int32_t n) {
  return transfer(n, false, false);
}

template <typename T>
bool DATAFILE<T>::read_held(int32_t n) {
  return transfer(n, false, true);
}

template <typename T>
void DATAFILE<T>::release_held() {
  if (is_open && stream.region_held)
    unlock_region(stream, stream.held_position, stream.held_length);
  stream.hold_lock = false;
}

template <typename T>
void DATAFILE<T>::write(int32_t n) {
  if (!is_open) return;
  normalise(record);
  transfer(n, true, false);
}

template <typename T>
bool DATAFILE<T>::read_once(int32_t n) {
  if (!is_open || n < 1 || !stream_seek(stream, int64_t(n - 1) * int64_t(sizeof(T)))) return false;
  return locked_read(&record, sizeof(T), 1, stream) == 1;
}

template <typename T>
int32_t DATAFILE<T>::read_run(int32_t n, T* records, int32_t count) {
  if (!is_open || n < 1 || count < 1 || !stream_seek(stream, int64_t(n - 1) * int64_t(sizeof(T))))
    return 0;
  stream.no_wait = true;
  const int32_t got = int32_t(locked_read(records, sizeof(T), size_t(count), stream));
  stream.no_wait = false;
  return got;
}

template <typename T>
bool DATAFILE<T>::write_once(int32_t n) {
  if (!is_open || n < 1 || !stream_seek(stream, int64_t(n - 1) * int64_t(sizeof(T)))) return false;
  normalise(record);
  return locked_write(&record, sizeof(T), 1, stream) == 1;
}

template <typename T>
void DATAFILE<T>::sync() {
  if (is_open && !step_ended() && !stream_sync(stream))
    error_hook("Unable to write: %s: %s", path, transfer_fault_text(stream));
}

template <typename T>
void DATAFILE<T>::reopen() {
  char again[DOS_PATH_SIZE];
  std::memcpy(again, path, sizeof again);
  open(again);
}

template <typename T>
bool DATAFILE<T>::region_holds(int32_t n) const {
  const int64_t offset = int64_t(n - 1) * int64_t(sizeof(T));
  return is_open && n >= 1 && stream.region_held && offset >= stream.held_position &&
         offset + int64_t(sizeof(T)) <= stream.held_position + stream.held_length;
}

template <typename T>
template <typename CHANGE>
UPDATE DATAFILE<T>::update(int32_t n, CHANGE change) {
  return change_and_write(n, change, true);
}

template <typename T>
template <typename CHANGE>
UPDATE DATAFILE<T>::update_held(int32_t n, CHANGE change) {
  return change_and_write(n, change, !region_holds(n) || step_ended());
}

template <typename T>
template <typename CHANGE>
UPDATE DATAFILE<T>::change_and_write(int32_t n, CHANGE& change, bool read_first) {
  for (int attempt = 1;; ++attempt) {
    if ((attempt > 1 || read_first) && !transfer(n, false, true)) return UPDATE::failed;
    if (!change(record)) {
      release_held();
      return UPDATE::declined;
    }
    normalise(record);
    // The read left the region held: the write takes no lock and lets it go.
    if (stream_seek(stream, int64_t(n - 1) * int64_t(sizeof(T))) &&
        locked_write(&record, sizeof(T), 1, stream) == 1)
      return UPDATE::written;
    if (attempt >= 2 || stream.last_written != 0) {
      note_transfer_cause(stream);
      error_hook("Unable to write record %ld of %s: %s", long(n), path,
                 transfer_fault_text(stream));
      return UPDATE::failed;
    }
    reopen();
    if (!is_open) return UPDATE::failed;
  }
}

template <typename T>
bool DATAFILE<T>::transfer(int32_t n, bool writing, bool held) {
  if (!is_open || step_ended()) return false;
  const char* verb = writing ? "write" : "read";
  if (n < 1) {
    if (held) stream.hold_lock = false;
    note_path_cause(path, 0);
    error_hook("Unable to %s record %ld of %s: records are numbered from 1", verb, long(n), path);
    return false;
  }
  const int64_t offset = int64_t(n - 1) * int64_t(sizeof(T));
  // What a held read of this record put in the buffer, to be written once.
  const bool carries_held_read = writing && stream.region_held &&
                                 offset >= stream.held_position &&
                                 offset + int64_t(sizeof(T)) <=
                                     stream.held_position + stream.held_length;
  int lock_rounds = 0;
  bool reopened_for_fault = false;
  for (;;) {
    stream.hold_lock = held;
    size_t moved = 0;
    if (stream_seek(stream, offset)) {
      moved = writing ? locked_write(&record, sizeof(T), 1, stream)
                      : locked_read(&record, sizeof(T), 1, stream);
    } else {
      stream.last_fault = TRANSFER_FAULT::io_error;
    }
    if (moved == 1) return true;
    // A failed held read must leave neither the region nor the flag behind.
    if (held) {
      if (stream.region_held) unlock_region(stream, stream.held_position, stream.held_length);
      stream.hold_lock = false;
    }
    if (stream.last_fault == TRANSFER_FAULT::lock_busy) {
      if (++lock_rounds >= wait_rounds(WAIT_FOR::record)) {
        note_lock_cause(stream);
        error_hook("Record %ld of %s stayed locked by another program", long(n), path);
        return false;
      }
    } else {
      if (reopened_for_fault || carries_held_read) {
        note_transfer_cause(stream);
        error_hook("Unable to %s record %ld of %s: %s", verb, long(n), path,
                   transfer_fault_text(stream));
        return false;
      }
      reopened_for_fault = true;
    }
    reopen();
    if (!is_open) return false;
  }
}
