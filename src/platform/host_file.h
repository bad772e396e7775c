// Files of the host, opened by DOS path, with positioned transfers and
// byte-range locks. The only place that opens, reads, writes or locks a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class [[nodiscard]] OPEN_STATUS {
  ok,
  missing,   // the file or one of its directories does not exist
  refused,   // busy now (another program's lease or lock): worth trying again
  failed,    // waiting will not help: permission, full or read-only disk, too many files
  not_file,  // a directory, FIFO, device or socket; or, where a file is made, a symbolic link
  bad_path,  // the DOS path cannot be resolved (no drive, too long)
};

// What a path named when it was not a regular file (HOST_FILE::kind).
enum class FILE_KIND { regular, directory, fifo, device, socket, symlink, other };

enum class [[nodiscard]] LOCK_STATUS {
  locked,
  busy,         // another process holds a conflicting lock
  unsupported,  // the file system cannot lock at all
  failed,       // any other error
};

struct HOST_FILE {
  int fd = -1;
  bool readable = false;
  bool writable = false;
  int last_errno = 0;
  FILE_KIND kind = FILE_KIND::regular;  // what stood there after not_file
  int64_t opened_length = 0;  // the file's length when it was opened
  bool blocking = false;      // O_NONBLOCK cleared after a transfer met EAGAIN
};

struct HOST_TIME {
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
};

// mode: "rb", "r+b", "wb", "w+b" (as the standard streams; "w" creates or
// empties), "c+b": read and write, created when missing, never emptied, and
// "xb": written, made new: a name already there (a file, a link) refuses it.
//
// Only regular files are opened; the open itself never blocks (a FIFO or a
// device answers at once). The modes that create or empty ("wb", "w+b",
// "c+b", "xb") never follow a symbolic link in the last component: a link there
// could aim the write at any file of the host (not_file, kind symlink). Links
// in the directories above, and the link an "r" mode meets, are followed, so
// BBS files the sysop placed elsewhere keep working.
//
// A file "c+b" creates (a shared data file of the BBS's) has its directory
// synced before the open returns, so its name survives a power cut with what
// is later written and synced to it; a directory that cannot be synced ends
// the open as failed (the empty file stays).
//
// A file the open creates has mode 0666 less the umask; run as root, it is
// given the owner and group of its directory, so the BBS's own user can still
// write what a root cron run made.
OPEN_STATUS host_open(HOST_FILE& file, const char* dos_path, const char* mode);
// Plain words for why the last host_open, transfer or move failed ("it is a
// directory, not a file", "permission denied").
const char* host_failure_text(const HOST_FILE& file);
// Plain words for an errno of an open, a transfer or a move; the system's own
// text for one these do not name. A missing file reads as a missing
// directory here: host_failure_text says it of the file itself.
const char* errno_text(int error);
// The host path a DOS path stands for, for messages; the DOS text itself when
// it cannot be resolved.
std::string host_path_for(const char* dos_path);
int host_close(HOST_FILE& file);  // 0 on success; a writer syncs first and checks that

// Whole transfers at a byte position; the result is the number of bytes moved
// (short only at end of file or on an error, last_errno set).
size_t host_read_at(HOST_FILE& file, void* buffer, size_t size, int64_t position);
size_t host_write_at(HOST_FILE& file, const void* buffer, size_t size, int64_t position);

[[nodiscard]] bool host_length(HOST_FILE& file, int64_t& length);
// Transfers are not buffered here; this commits the file's data to the disk
// (fdatasync), which costs a disk write: call it where durability matters.
[[nodiscard]] bool host_flush(HOST_FILE& file);
[[nodiscard]] bool host_truncate(HOST_FILE& file, int64_t length);

// Open-file-description locks (F_OFD_SETLK): they belong to this open of the
// file, conflict with every other open's locks and with other processes' POSIX
// record locks, and are never waited for here. length 0 means "to the end".
// They are advisory: a program that does not lock is not stopped, and a
// network file system may refuse them or not enforce them between machines.
// An exclusive lock needs a writable file.
LOCK_STATUS host_lock(HOST_FILE& file, int64_t position, int64_t length, bool exclusive);
[[nodiscard]] bool host_unlock(HOST_FILE& file, int64_t position, int64_t length);
enum class [[nodiscard]] LOCK_PROBE {
  works,         // a lock through one open of the file refuses another open's
  refused,       // the file system refuses the lock (error says why)
  not_enforced,  // both opens got the same byte: locks exclude nobody here
  not_tried,     // the file is missing, not a file, or cannot be opened
};
// The byte both lock probes try: no BBS program locks it, far past the end of
// any BBS file (the largest stays well under 100 MB), and below 2 GB so the
// 32-bit lock fields of a network file system (and a DOS node's lock call)
// still reach it.
constexpr int64_t LOCK_PROBE_BYTE = 0x7FFFFFF0;
// Tries locks where an existing file lies: two opens of it, an exclusive lock
// on a byte far past its end through the first, which the second must be
// refused (on a file that is read-only to us, only that a shared lock is
// granted). Leaves the file as it was: nothing is written, every lock is
// released.
LOCK_PROBE host_probe_locks(const char* dos_path, int& error);

[[nodiscard]] bool host_get_time(HOST_FILE& file, HOST_TIME& time);  // last-written time
[[nodiscard]] bool host_set_time(HOST_FILE& file, const HOST_TIME& time);

[[nodiscard]] bool host_remove(const char* dos_path);
// Moves a regular file, replacing the target; copies and removes across file
// systems. The target is never written through a symbolic link, and run as
// root it is given the owner and group of its directory. On failure `reason`
// (when not null) gets a short text for the operator.
[[nodiscard]] bool host_move(const char* from_dos, const char* to_dos, char* reason, size_t reason_size);

// Whether two DOS paths name one existing host file (the same inode), however
// they are spelled or linked.
bool host_same_file(const char* dos_a, const char* dos_b);

// The directory part of a host path ("." for a bare name, "/" at the root).
std::string host_dir_of(const std::string& path);
// Syncs the directory that holds `path`, so a new or renamed name there
// survives a crash; a file system that cannot sync a directory counts as done.
[[nodiscard]] bool host_sync_dir_of(const std::string& path);
