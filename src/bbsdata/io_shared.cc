// Shared opens and locked record transfers.
//
// REGION LOCKS. Each transfer locks exactly the bytes it moves, for as long
// as it moves them: lock, one positioned read or write, unlock. The lock is
// the platform's open-file-description lock, which conflicts both with the
// OFD locks smbd takes for its SMB clients' locks and with the POSIX record
// locks wineserver takes for a Windows program's. Nodes under DOSBox take no
// host lock, so nothing here keeps them out. Exclusive on a writable stream,
// shared on a read-only one.
//
//   - A busy region is tried io_retry.attempts times a round,
//     io_retry.interval_ms apart, for as many rounds as the wait of waits.h
//     says (one for a transfer); then nothing moves and the stream says why
//     (lock_busy). A stop signal ends the wait at once the same way.
//   - A file system that cannot lock at all ends the run: working unlocked
//     against live nodes could mix their records with ours, and waiting would
//     never end. detect_share() tries that where the records are, before the
//     run changes anything; a lock refused later still ends the run.
//   - Without share_loaded no lock call is made at all.
//
// HELD REGIONS. With the stream's hold_lock set a read keeps its region
// locked; the next write of the same stream inside that region takes no lock
// of its own, clears hold_lock and releases the held region. lock_region()
// leaves a region held in the same way. The region belongs to the stream that took
// it: a write on another stream, or outside the region, locks its own bytes
// as always.
//
// DENY-WRITE. The host has no DOS deny modes. A deny-write stream holds a
// whole-file lock (shared for a reader, exclusive for a writer) from its open
// to its close; a busy file is retried like a refused open.
//
//   Guaranteed: no program that locks before it writes (the BBS's nodes on a
//   Samba share or under wine, every other stream of this program) writes
//   the file while it is held; for a writer, none reads it either.
//   Not guaranteed: a program that writes without locking is not stopped, and
//   nothing stops other opens of the file. A "wb" open empties the file before
//   the lock can be taken.
//
// While the whole file is held, the stream's own transfers take no region
// lock and never unlock: an unlock of a region would punch a hole in the
// whole-file lock.
//
// ENDED STEPS. Once a step has ended (error_hook.h: the look's, or one of
// held errors), transfers, locks, pins, opens and syncs move nothing and say
// so; unlocks and closes still work, so nothing stays locked behind it.

#include "bbsdata/io_shared.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "bbsdata/error_hook.h"
#include "platform/ascii.h"
#include "platform/dos_paths.h"
#include "platform/host.h"
#include "platform/lock_probe.h"
#include "platform/pause.h"
#include "platform/stop_signals.h"
#include "platform/write_access.h"

int16_t share_loaded = 0;
LOCK_WAIT_HOOK lock_wait_hook = nullptr;
int16_t look_only = 0;
LOOK_WAITS look_waits;

namespace {

LOCK_WAIT wait_now;

// An unlock fails only when the kernel cannot split a range it must keep
// part of (ENOLCK) or the descriptor went bad; the range then stays locked
// until the file is closed, at the run's end at the latest. The transfer
// it guarded went through either way, so there is nothing to undo.
void release_range(HOST_FILE& file, int64_t position, int64_t length) {
  (void)host_unlock(file, position, length);
}

// One retry's sleep for a region another program holds: the same region
// waited for again (the next round of a record transfer) adds to its time.
void lock_waited(const STREAM& stream, int64_t position, int64_t length, int slept_ms) {
  if (!wait_now.waiting || wait_now.position != position || wait_now.length != length ||
      std::strcmp(wait_now.path, stream.path) != 0) {
    wait_now = LOCK_WAIT();
    wait_now.waiting = true;
    std::memcpy(wait_now.path, stream.path, sizeof wait_now.path);
    wait_now.position = position;
    wait_now.length = length;
  }
  wait_now.waited_ms += slept_ms;
  if (lock_wait_hook != nullptr) lock_wait_hook(wait_now);
}

void lock_had() {
  if (!wait_now.waiting) return;
  wait_now.waiting = false;
  if (lock_wait_hook != nullptr) lock_wait_hook(wait_now);
}

enum class TAKE { locked, busy, failed };

// One attempt at [position, position + length); never waits.
TAKE try_lock(STREAM& stream, int64_t position, int64_t length, bool exclusive) {
  LOCK_STATUS status = host_lock(stream.file, position, length, exclusive);
  if (status == LOCK_STATUS::locked) return TAKE::locked;
  if (status == LOCK_STATUS::busy) return TAKE::busy;
  stream.last_errno = stream.file.last_errno;
  if (status == LOCK_STATUS::unsupported) {
    note_path_cause(stream.path, stream.file.last_errno);
    error_hook("Record locks do not work on the file system of %s", stream.path);
  }
  return TAKE::failed;
}

// The attempts a look may still make at one busy region: all its waits
// together last LOOK_WAIT_ROUNDS rounds.
int look_attempts(int attempts) {
  const int sleeps_left = (round_attempts() - 1) * LOOK_WAIT_ROUNDS - look_waits.slept;
  return std::clamp(sleeps_left + 1, 1, attempts);
}

// Locks [position, position + length), waiting as long as `wait` says.
TAKE take_lock(STREAM& stream, int64_t position, int64_t length, bool exclusive, WAIT_FOR wait) {
  int attempts = stream.no_wait ? 1 : wait_attempts(wait);
  const bool spent = look_only != 0 && attempts > 1 && look_attempts(attempts) == 1;
  if (look_only != 0) attempts = look_attempts(attempts);
  const int per_round = round_attempts();
  for (int attempt = 1;; ++attempt) {
    TAKE take = try_lock(stream, position, length, exclusive);
    if (take == TAKE::locked) lock_had();
    if (take == TAKE::busy && spent) ++look_waits.not_waited;
    if (take != TAKE::busy || attempt >= attempts) return take;
    // The next round starts at once, as a record's next round does after its
    // reopen: every wait of so many rounds sleeps as long.
    if (attempt % per_round == 0) continue;
    plain_sleep(io_retry.interval_ms);
    if (stop_cuts_waits()) return TAKE::busy;  // a stop ends the wait as a refusal
    if (look_only != 0) ++look_waits.slept;
    lock_waited(stream, position, length, io_retry.interval_ms);
  }
}

bool checked_length(size_t size, size_t count, size_t& length) {
  if (count != 0 && size > SIZE_MAX / count) return false;
  length = size * count;
  // A 64-bit size_t can pass what a file position holds; a 32-bit one cannot.
  if constexpr (sizeof(size_t) >= sizeof(int64_t)) return length <= size_t(INT64_MAX);
  return true;
}

// Whether this stream's transfers lock their own regions.
bool locks_regions(const STREAM& stream) {
  return share_loaded != 0 && !stream.deny_write_held;
}

// A transfer inside the pinned region is already covered by its lock, and its
// unlock would release the pin.
bool inside_pin(const STREAM& stream, int64_t position, size_t length) {
  return stream.pinned && position >= stream.pinned_position &&
         position + int64_t(length) <= stream.pinned_position + stream.pinned_length;
}

void forget_held(STREAM& stream) {
  stream.region_held = false;
  stream.held_position = stream.held_length = 0;
}

// A call on a closed stream, or with sizes it cannot take.
void refuse(STREAM& stream) {
  stream.last_fault = TRANSFER_FAULT::io_error;
  stream.last_errno = stream.is_open ? EINVAL : EBADF;
}

// take_lock, with the stream saying why when the region could not be had.
bool take_region(STREAM& stream, int64_t position, int64_t length, WAIT_FOR wait) {
  TAKE take = take_lock(stream, position, length, stream.file.writable, wait);
  if (take == TAKE::locked) return true;
  stream.last_fault = take == TAKE::busy ? TRANSFER_FAULT::lock_busy : TRANSFER_FAULT::io_error;
  return false;
}

// Clears the last fault and sizes a transfer; false when nothing is to move
// (a refused call is marked so, an empty one is not).
bool begin_transfer(STREAM& stream, size_t size, size_t count, size_t& length) {
  stream.last_fault = TRANSFER_FAULT::none;
  stream.last_written = 0;
  length = 0;
  if (!stream.is_open || step_ended() || !checked_length(size, count, length)) {
    refuse(stream);
    return false;
  }
  return length != 0;
}

}  // namespace

char* join_path(char* dest, const char* base, const char* name) {
  if (base == nullptr) base = "";
  if (name == nullptr) name = "";
  const size_t base_length = strlen(base);
  const size_t name_length = strlen(name);
  const bool separator = base_length == 0 || base[base_length - 1] != '\\';
  const size_t total = base_length + (separator ? 1 : 0) + name_length;
  if (total > DOS_PATH_CHARS) {
    dest[0] = '\0';
    char shown[161];
    snprintf(shown, sizeof shown, "%s%s%s", base, separator ? "\\" : "", name);
    note_cause("it has %zu characters; a DOS path here holds at most %zu", total, DOS_PATH_CHARS);
    error_hook("Path too long: %s", shown);
    return dest;
  }
  std::memcpy(dest, base, base_length);
  size_t at = base_length;
  if (separator) dest[at++] = '\\';
  std::memcpy(dest + at, name, name_length);
  dest[at + name_length] = '\0';
  return dest;
}

bool file_exists(const char* path) { return path != nullptr && dos_exists(path); }

bool copy_upper_path(char* dest, const char* path) {
  if (path == nullptr) return false;
  const size_t length = strnlen(path, DOS_PATH_CHARS + 1);
  if (length > DOS_PATH_CHARS) return false;
  for (size_t i = 0; i < length; ++i) dest[i] = ascii_upper(path[i]);
  dest[length] = '\0';
  return true;
}

void report_long_path(const char* path) {
  char shown[161];
  snprintf(shown, sizeof shown, "%s", path == nullptr ? "" : path);
  note_cause("it has %zu characters; a DOS path here holds at most %zu",
             path == nullptr ? size_t(0) : strlen(path), DOS_PATH_CHARS);
  error_hook("Path too long: %s", shown);
}

const char* transfer_fault_text(const STREAM& stream) {
  switch (stream.last_fault) {
    case TRANSFER_FAULT::none: return "no error was reported";
    case TRANSFER_FAULT::lock_busy: return "another program keeps it locked";
    case TRANSFER_FAULT::end_of_file: return "it lies past the end of the file";
    case TRANSFER_FAULT::io_error: break;
  }
  return stream.last_errno == 0 ? "the disk refused it" : errno_text(stream.last_errno);
}

OPEN_STATUS shared_open(STREAM& stream, const char* path, const char* mode, int sharing) {
  if (stream.is_open) stream_close(stream);
  stream = STREAM();
  const size_t path_length = path == nullptr ? 0 : strnlen(path, DOS_PATH_CHARS + 1);
  if (path == nullptr || path_length > DOS_PATH_CHARS) return OPEN_STATUS::bad_path;
  std::memcpy(stream.path, path, path_length);
  stream.path[path_length] = '\0';
  if (step_ended()) return OPEN_STATUS::missing;
  if (look_only != 0) {
    mode = "rb";
    sharing = SHARE_DENY_NONE;
  }
  stream.sharing = sharing;
  // One loop for both: a deny-write file that another program holds is a
  // refused open, waited for as long as any other.
  const int wanted = wait_attempts(WAIT_FOR::open_refused);
  const int attempts = look_only != 0 ? look_attempts(wanted) : wanted;
  OPEN_STATUS status = OPEN_STATUS::refused;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    status = host_open(stream.file, path, mode);
    // Only another program's hold on the file can go away by waiting.
    if (status != OPEN_STATUS::ok && status != OPEN_STATUS::refused) {
      stream.last_errno = stream.file.last_errno;
      return status;
    }
    if (status == OPEN_STATUS::ok) {
      if (sharing != SHARE_DENY_WRITE || share_loaded == 0) break;
      TAKE take = try_lock(stream, 0, 0, stream.file.writable);
      if (take == TAKE::locked) {
        lock_had();
        stream.deny_write_held = true;
        break;
      }
      host_close(stream.file);
      status = OPEN_STATUS::refused;
      if (take == TAKE::failed) break;
      plain_sleep(io_retry.interval_ms);
      if (stop_cuts_waits()) break;
      lock_waited(stream, 0, 0, io_retry.interval_ms);
      continue;
    }
    if (look_only != 0 && attempt + 1 == attempts) break;  // a look never sleeps in vain
    plain_sleep(io_retry.interval_ms);
    if (stop_cuts_waits()) break;
    if (look_only != 0) ++look_waits.slept;
  }
  if (status != OPEN_STATUS::ok) return status;
  stream.is_open = true;
  stream.known_length = stream.file.opened_length;
  return OPEN_STATUS::ok;
}

namespace {

// A look opens read-only, so the update the run opens for is asked of the
// host instead; refused, it fails as the run's open would, with its errno.
OPEN_STATUS refuse_as_the_update_would(STREAM& stream) {
  const WRITE_ACCESS access = host_write_access(stream.path, WRITE_KIND::update);
  if (access.writable) return OPEN_STATUS::ok;
  stream_close(stream);
  stream.file.last_errno = access.error != 0 ? access.error : EACCES;
  return OPEN_STATUS::failed;
}

}  // namespace

OPEN_STATUS open_or_create(STREAM& stream, const char* path, bool& created) {
  created = false;
  const OPEN_STATUS status = shared_open(stream, path, "r+b", SHARE_DENY_NONE);
  if (look_only != 0)
    return status == OPEN_STATUS::ok ? refuse_as_the_update_would(stream) : status;
  if (status != OPEN_STATUS::missing) return status;
  created = true;
  return shared_open(stream, path, "c+b", SHARE_DENY_NONE);
}

int stream_close(STREAM& stream) {
  if (!stream.is_open) return 0;
  // Closing the description releases every lock it holds.
  int result = host_close(stream.file);
  stream.is_open = false;
  stream.deny_write_held = false;
  stream.pinned = false;
  stream.hold_lock = false;
  forget_held(stream);
  return result;
}

bool stream_seek(STREAM& stream, int64_t position) {
  if (!stream.is_open || position < 0) return false;
  stream.position = position;
  return true;
}

bool stream_seek_end(STREAM& stream) {
  int64_t length = 0;
  if (!stream.is_open || !host_length(stream.file, length)) return false;
  stream.position = length;
  return true;
}

int64_t stream_tell(const STREAM& stream) { return stream.position; }

size_t locked_read(void* buffer, size_t size, size_t count, STREAM& stream) {
  size_t length = 0;
  if (!begin_transfer(stream, size, count, length)) return 0;
  const int64_t position = stream.position;
  const bool locking = locks_regions(stream) && !inside_pin(stream, position, length);
  if (locking && !take_region(stream, position, int64_t(length), WAIT_FOR::transfer)) return 0;
  stream.file.last_errno = 0;
  const size_t moved = host_read_at(stream.file, buffer, length, position);
  stream.position += int64_t(moved);
  if (moved < length) {
    stream.last_errno = stream.file.last_errno;
    stream.last_fault = stream.last_errno != 0 ? TRANSFER_FAULT::io_error : TRANSFER_FAULT::end_of_file;
  }
  if (locking) {
    if (!stream.hold_lock) {
      release_range(stream.file, position, int64_t(length));
    } else {
      stream.region_held = true;
      stream.held_position = position;
      stream.held_length = int64_t(length);
    }
  }
  return moved / size;
}

size_t locked_write(const void* buffer, size_t size, size_t count, STREAM& stream) {
  size_t length = 0;
  if (!begin_transfer(stream, size, count, length)) return 0;
  const int64_t position = stream.position;
  const bool locking = locks_regions(stream) && !inside_pin(stream, position, length);
  // Only the held region covers the write: the write may lie outside it.
  const bool was_held = locking && stream.region_held && position >= stream.held_position &&
                        position + int64_t(length) <= stream.held_position + stream.held_length;
  if (locking && !was_held &&
      !take_region(stream, position, int64_t(length), WAIT_FOR::transfer))
    return 0;
  stream.hold_lock = false;
  stream.file.last_errno = 0;
  const size_t moved = host_write_at(stream.file, buffer, length, position);
  stream.position += int64_t(moved);
  stream.last_written = int64_t(moved);
  if (stream.position > stream.known_length) stream.known_length = stream.position;
  if (moved < length) {
    stream.last_errno = stream.file.last_errno != 0 ? stream.file.last_errno : ENOSPC;
    stream.last_fault = TRANSFER_FAULT::io_error;
    // A write cut short at the end of the file (a full disk, a size limit)
    // would leave part of a record there: take the piece back, so the file
    // stays a whole number of records; the whole records before it stay. The
    // region is still locked, so the end is ours. A short write inside the
    // file grew nothing and stays.
    int64_t now = 0;
    const int64_t whole = position + int64_t(moved / size * size);
    if (share_loaded != 0 && int64_t(moved) > whole - position && host_length(stream.file, now) &&
        now == position + int64_t(moved) && host_truncate(stream.file, whole)) {
      stream.position = stream.known_length = whole;
      stream.last_written = whole - position;
    }
  }
  if (locking) {
    if (was_held) {
      release_range(stream.file, stream.held_position, stream.held_length);
      forget_held(stream);
    } else {
      release_range(stream.file, position, int64_t(length));
    }
  }
  return moved / size;
}

bool lock_region(STREAM& stream, int64_t position, int64_t length, WAIT_FOR wait) {
  stream.last_fault = TRANSFER_FAULT::none;
  if (!stream.is_open || step_ended() || position < 0 || length < 0) {
    refuse(stream);
    return false;
  }
  if (length == 0 || !locks_regions(stream)) return true;
  if (!take_region(stream, position, length, wait)) return false;
  stream.region_held = true;
  stream.held_position = position;
  stream.held_length = length;
  return true;
}

bool pin_region(STREAM& stream, int64_t position, int64_t length, WAIT_FOR wait) {
  stream.last_fault = TRANSFER_FAULT::none;
  if (!stream.is_open || step_ended() || position < 0 || length <= 0 || stream.pinned) {
    refuse(stream);
    return false;
  }
  if (locks_regions(stream) && !take_region(stream, position, length, wait)) return false;
  stream.pinned = true;
  stream.pinned_position = position;
  stream.pinned_length = length;
  return true;
}

void unpin_region(STREAM& stream) {
  if (!stream.is_open || !stream.pinned) return;
  if (locks_regions(stream)) release_range(stream.file, stream.pinned_position, stream.pinned_length);
  stream.pinned = false;
}

void unlock_region(STREAM& stream, int64_t position, int64_t length) {
  if (!stream.is_open || position < 0 || length <= 0) return;
  if (locks_regions(stream)) release_range(stream.file, position, length);
  if (stream.region_held && stream.held_position == position && stream.held_length == length)
    forget_held(stream);
}

int32_t file_length(STREAM& stream) {
  int64_t length = 0;
  if (!stream.is_open) {
    refuse(stream);
    return -1;
  }
  if (!host_length(stream.file, length) || length > INT32_MAX) {
    stream.last_fault = TRANSFER_FAULT::io_error;
    stream.last_errno = length > INT32_MAX ? EOVERFLOW : stream.file.last_errno;
    return -1;
  }
  stream.known_length = length;
  return int32_t(length);
}

int32_t known_file_length(const STREAM& stream) {
  if (!stream.is_open || stream.known_length > INT32_MAX) return -1;
  return int32_t(stream.known_length);
}

bool stream_sync(STREAM& stream) {
  stream.last_fault = TRANSFER_FAULT::none;
  if (!stream.is_open || step_ended()) {
    refuse(stream);
    return false;
  }
  if (host_flush(stream.file)) return true;
  stream.last_fault = TRANSFER_FAULT::io_error;
  stream.last_errno = stream.file.last_errno;
  return false;
}

bool detect_share(const char* data_dir) {
  share_loaded = 1;
  if (data_dir == nullptr) return true;
  // Where the records are: the data directory itself, and MWORK, which may
  // be a mount of its own.
  for (const char* name : {"SYSDAT1.DAT", "MWORK\\USERS.DAT"}) {
    char path[DOS_PATH_SIZE];
    join_path(path, data_dir, name);
    if (path[0] == '\0') return false;
    int error = 0;
    // Looking only, the probe opens nothing for writing.
    const LOCK_PROBE probe = look_only != 0 ? host_probe_locks_read_only(path, error)
                                            : host_probe_locks(path, error);
    if (probe == LOCK_PROBE::works || probe == LOCK_PROBE::not_tried) continue;
    std::string host;
    if (dos_to_host(path, host) != DOS_STATUS::ok) host = path;
    const size_t slash = host.rfind('/');
    if (slash != std::string::npos && slash > 0) host.resize(slash);
    note_cause("%s: %s; working without them could mix the nodes' records with ours",
               host.c_str(),
               probe == LOCK_PROBE::not_enforced ? "two opens got the same lock" : strerror(error));
    note_advice("move the BBS's files to a disk that locks, or for a network mount turn its "
                "locking on, and start again");
    error_hook("Record locks do not work on the file system of %s", path);
    return false;
  }
  return true;
}

const LOCK_WAIT& lock_wait_now() { return wait_now; }
