// Shared file I/O: files opened so that the BBS's other nodes can keep using
// them, and record transfers that lock exactly the bytes they move.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbsdata/waits.h"
#include "platform/dos_paths.h"
#include "platform/host_file.h"

// DOS sharing modes (the open-mode byte's sharing bits).
constexpr int SHARE_DENY_NONE = 0x40;
constexpr int SHARE_DENY_WRITE = 0x20;

// Why the last locked transfer of a stream moved less than asked.
enum class TRANSFER_FAULT {
  none,
  lock_busy,    // another process kept the region locked through every attempt
  io_error,     // the host refused the transfer (errno in `last_errno`)
  end_of_file,  // a read met the end of the file
};

// A binary stream over a host file. Seeking only moves `position`; every
// transfer is one positioned read or write.
struct STREAM {
  HOST_FILE file;
  bool is_open = false;
  int64_t position = 0;
  int sharing = SHARE_DENY_NONE;
  bool deny_write_held = false;  // whole-file lock taken for deny-write sharing
  char path[DOS_PATH_SIZE] = {};  // as opened, for messages
  bool created = false;          // the open made the file: it did not exist
  TRANSFER_FAULT last_fault = TRANSFER_FAULT::none;
  int last_errno = 0;
  // The bytes the last locked_write left in the file: part of a record when
  // a write was cut short inside the file.
  int64_t last_written = 0;
  // The region a held read (or lock_region) left locked, released by the
  // next locked_write or by unlock_region.
  bool region_held = false;
  int64_t held_position = 0;
  int64_t held_length = 0;
  // A region the caller keeps locked across several transfers (pin_region):
  // transfers inside it neither lock nor unlock.
  bool pinned = false;
  int64_t pinned_position = 0;
  int64_t pinned_length = 0;
  // The length last seen: at the open, by file_length, or grown by this
  // stream's own writes. Other programs may have made the file longer since.
  int64_t known_length = 0;
  // A lock is tried once, not waited for: for a transfer the caller can make
  // in smaller pieces when another program holds part of it.
  bool no_wait = false;
  // hold_lock: the next locked_read keeps its region locked, for the
  // locked_write of the same stream that follows; that write clears it.
  bool hold_lock = false;
};

extern int16_t share_loaded;  // region locks work on this host
// Look only (glimra --check): every open is read-only and deny-none, nothing
// missing is created, and whatever is held is waited for the look's rounds
// (waits.h). detect_share() probes with read-only opens.
extern int16_t look_only;

// What the look's waits have spent of LOOK_WAIT_ROUNDS (waits.h).
struct LOOK_WAITS {
  int slept = 0;       // retry sleeps so far
  int not_waited = 0;  // busy regions given up on at once, the waits spent
};
extern LOOK_WAITS look_waits;

// dest (82 bytes) := base, "\" unless base ends in one, name. A result longer
// than 80 characters ends the program through error_hook naming it.
char* join_path(char* dest, const char* base, const char* name);
bool file_exists(const char* path);

// mode "r+b", "w+b", "c+b", "rb" or "wb"; sharing SHARE_DENY_NONE or SHARE_DENY_WRITE.
// Retries an open another program's hold refuses; every other failure (missing,
// not a regular file, permission, full disk) is returned at once, with
// host_failure_text(stream.file) saying why.
OPEN_STATUS shared_open(STREAM& stream, const char* path, const char* mode, int sharing);
// Deny-none "r+b", and a missing file created without emptying ("c+b"): two
// programs may create it at once, and "w+b" would empty what the first one
// wrote. Looking only, a missing file stays missing (and closed), and one
// the run's "r+b" would be refused fails as that open would (failed, with
// its errno), though the look's own open is read-only. created says whether
// this call made the file.
OPEN_STATUS open_or_create(STREAM& stream, const char* path, bool& created);
// 0 on success; no-op (0) when closed. Not [[nodiscard]]: every stream
// the run writes is synced (and that result checked) before it is closed, so
// most callers close after a failure already reported, or after reading.
int stream_close(STREAM& stream);
[[nodiscard]] bool stream_seek(STREAM& stream, int64_t position);
[[nodiscard]] bool stream_seek_end(STREAM& stream);
int64_t stream_tell(const STREAM& stream);

// As the standard block transfers, at the stream's position, which they advance.
size_t locked_read(void* buffer, size_t size, size_t count, STREAM& stream);
size_t locked_write(const void* buffer, size_t size, size_t count, STREAM& stream);

// Locks a region as the locked transfers do (exclusive on a writable stream),
// waiting for it as long as `wait` says, for callers that must check something
// before they write: with the region held, the stream's next locked_write
// inside it writes without locking again and releases it. False when the
// attempts ran out.
[[nodiscard]] bool lock_region(STREAM& stream, int64_t position, int64_t length,
                               WAIT_FOR wait = WAIT_FOR::transfer);
void unlock_region(STREAM& stream, int64_t position, int64_t length);

// Keeps a region locked until unpin_region or the close, whatever reads and
// writes of it come between: for a change that must stay locked while a second
// file is changed. Waited for as long as `wait` says; false when the attempts
// ran out.
[[nodiscard]] bool pin_region(STREAM& stream, int64_t position, int64_t length, WAIT_FOR wait);
void unpin_region(STREAM& stream);

// A lock another program holds, waited for: the stream's path, the region
// (length 0: to the end of the file) and the time slept for it so far, over
// the rounds of attempts a caller makes. `waiting` is cleared when a lock is
// had again.
struct LOCK_WAIT {
  bool waiting = false;
  char path[DOS_PATH_SIZE] = {};
  int64_t position = 0;
  int64_t length = 0;
  int64_t waited_ms = 0;
};
const LOCK_WAIT& lock_wait_now();
// Told after each retry's sleep while a lock is waited for, and once more with
// `waiting` clear when the wait is over. Set by the program to show the wait;
// null: nothing is told.
using LOCK_WAIT_HOOK = void (*)(const LOCK_WAIT& wait);
extern LOCK_WAIT_HOOK lock_wait_hook;

int32_t file_length(STREAM& stream);  // position unchanged; -1 on error
// The known length, without asking the host: a first guess that a check
// under a lock confirms, or the end of what is known to be there (the BBS's
// files do not shrink). -1 when closed or past 32 bits.
int32_t known_file_length(const STREAM& stream);
// Commits what the stream wrote to the disk (its data, and the length when
// it grew); false, the stream saying why, when the disk refused.
[[nodiscard]] bool stream_sync(STREAM& stream);
// Sets share_loaded, after trying locks on the file systems of the data
// directory's SYSDAT1.DAT and MWORK\USERS.DAT (those that exist): where locks
// are refused or exclude nobody, the run ends through error_hook ("Record
// locks do not work on the file system of ...") and the result is false.
// Without a directory, nothing is tried.
bool detect_share(const char* data_dir = nullptr);

// dest (81 bytes) := path with a-z upper-cased. False, dest untouched, when the
// path is longer than 80 characters (or null).
[[nodiscard]] bool copy_upper_path(char* dest, const char* path);
// Ends the run through error_hook: "Path too long: " and the path, cut for the
// message.
void report_long_path(const char* path);
// Plain words for the stream's last failed transfer ("the disk is full").
const char* transfer_fault_text(const STREAM& stream);
