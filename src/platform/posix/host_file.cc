// Host files opened by DOS path: positioned transfers, byte-range locks,
// times, removal and moves.
//
// LOCKS. DOS programs lock regions with INT 21h function 5Ch. On Linux, smbd
// (with its default `posix locking = yes`) takes OFD locks for the ranges its
// SMB clients lock, and wineserver takes POSIX record locks (fcntl F_SETLK)
// for a Windows program's LockFile; both conflict with ours either way.
// DOSBox 0.74 takes no host lock at all, so its nodes are not kept out.
// We take open-file-description locks (F_OFD_SETLK).
//
// What Linux guarantees for OFD locks (since 3.15):
//   - The lock is owned by the open file description, not by the process.
//     Closing some other descriptor of the same file, even one of ours, does
//     not release it; a classic POSIX lock would be dropped by any close()
//     of the file in the process, which silently loses locks the moment a
//     second opening of a data file is closed.
//   - OFD locks conflict with OFD locks held through any other open file
//     description (also another opening of the same file in this process),
//     and with POSIX record locks held by other processes. So a node of the
//     BBS that holds a region sees our lock, and we see its lock.
//   - A lock is released when its description's last descriptor is closed.
//   - F_OFD_SETLK never waits: a conflict is reported at once (EAGAIN or
//     EACCES), and the retry policy belongs to the caller.
//
// What it does not guarantee:
//   - Locks are advisory. A program that does not lock is not stopped from
//     reading or writing a locked region; there are no mandatory locks and no
//     DOS deny modes. "Deny-write" can only be a lock that cooperating
//     programs respect.
//   - Network file systems may not support these locks (ENOLCK, EINVAL), or
//     may take them only on the client and so lie about exclusion between
//     machines. host_probe_locks() tries them on the file system of one
//     file, between two opens of this host; it cannot see what another
//     machine's client does.
//   - A lock on a region beyond the end of the file is allowed and means
//     nothing about the data there.

#include "platform/host_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos_paths.h"
#include "platform/file_range.h"
#include "platform/file_words.h"
#include "platform/posix/lock_range.h"
#include "platform/posix/file_owner.h"
#include "platform/posix/file_kind.h"
#include "platform/posix/system_calls.h"
#include "platform/posix/temp_replace.h"

std::string host_dir_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool host_sync_dir_of(const std::string& path) {
  int fd = sys_open(host_dir_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // EINVAL: a file system that cannot commit a directory; the name stands.
  const bool synced = sys_fsync(fd) == 0 || errno == EINVAL;
  sys_close(fd);
  return synced;
}

namespace {

int open_flags(const char* mode, bool& readable, bool& writable) {
  if (mode == nullptr) return -1;
  if (strcmp(mode, "rb") == 0) {
    readable = true;
    writable = false;
    return O_RDONLY;
  }
  if (strcmp(mode, "r+b") == 0) {
    readable = writable = true;
    return O_RDWR;
  }
  if (strcmp(mode, "wb") == 0) {
    // Opened for reading as well, so a shared lock (deny-write) can be taken
    // on a file that is only written.
    readable = false;
    writable = true;
    return O_RDWR | O_CREAT | O_TRUNC;
  }
  if (strcmp(mode, "xb") == 0) {
    readable = false;
    writable = true;
    return O_RDWR | O_CREAT | O_EXCL;
  }
  if (strcmp(mode, "c+b") == 0) {
    // Creates a missing file without emptying one that another program
    // created a moment ago: the creating open of a shared data file.
    readable = writable = true;
    return O_RDWR | O_CREAT;
  }
  if (strcmp(mode, "w+b") == 0) {
    readable = writable = true;
    return O_RDWR | O_CREAT | O_TRUNC;
  }
  return -1;
}

// The directory part of a host path ("/" for a file in the root).
// Copies `from` into a new file in `to`'s directory and renames it over `to`.
// The source is untouched; on failure nothing is left behind.
int copy_over(const std::string& from, const std::string& to) {
  int in = sys_open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
  if (in < 0) return errno;
  struct stat st;
  int error = sys_fstat(in, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
  if (error == 0 && sys_fcntl(in, F_SETFL, 0) != 0) error = errno;
  if (error != 0) {
    sys_close(in);
    return error;
  }
  std::string temp = host_dir_of(to) + "/.glimra-move-XXXXXX";
  int out = sys_mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) {
    error = errno;
    sys_close(in);
    return error;
  }
  char buffer[65536];
  for (;;) {
    ssize_t got = sys_read(in, buffer, sizeof buffer);
    if (got < 0) {
      error = errno;
      break;
    }
    if (got == 0) break;
    error = temp_write(out, buffer, size_t(got));
    if (error != 0) break;
  }
  const mode_t mode = st.st_mode & 07777;
  error = temp_commit(out, temp, to, error, &mode, &st.st_mtim);
  sys_close(in);
  return error;
}

// A moved file takes its new directory's owner (run as root, as a file made
// there would), and the directory is synced so the new name survives a crash.
void settle_moved(const std::string& to) {
  const std::string dir = host_dir_of(to);
  struct stat st;
  if (sys_geteuid() == 0 && sys_stat(dir.c_str(), &st) == 0 &&
      sys_lchown(to.c_str(), st.st_uid, st.st_gid) != 0) {
    // Left as it was: the move itself went through.
  }
  (void)host_sync_dir_of(to);  // best effort: the move itself went through
}

// Opens without waiting for a FIFO's other end, a device or a lease break
// (O_NONBLOCK, cleared by the caller). A creating mode never follows a link in
// the last component, and first tries to make the file new (O_EXCL), so it
// knows whether the file is its own creation.
int open_no_wait(const char* host, int flags, bool& created) {
  created = false;
  const int base = flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if ((flags & O_CREAT) == 0) return sys_open(host, base);
  if ((flags & O_EXCL) != 0) {
    const int fd = sys_open(host, base | O_NOFOLLOW, 0666);
    created = fd >= 0;
    return fd;
  }
  const int existing = (base | O_NOFOLLOW) & ~O_CREAT;
  // Another program may remove or create the file between the two opens.
  for (int tries = 0; tries < 3; ++tries) {
    int fd = sys_open(host, (base | O_EXCL | O_NOFOLLOW) & ~O_TRUNC, 0666);
    if (fd >= 0) {
      created = true;
      return fd;
    }
    if (errno != EEXIST) return -1;
    fd = sys_open(host, existing);
    if (fd >= 0 || errno != ENOENT) return fd;
  }
  return -1;
}

// Sorts a failed open: what may clear by itself is retried by the callers,
// the rest is said at once.
OPEN_STATUS open_failure(HOST_FILE& file, const char* host, int error) {
  struct stat st;
  switch (error) {
    case ENOENT:
    case ENOTDIR: return OPEN_STATUS::missing;
    case EAGAIN:  // a lease another program holds (Samba's kernel oplocks)
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EBUSY:
    case ETXTBSY: return OPEN_STATUS::refused;
    case EISDIR:
      file.kind = FILE_KIND::directory;
      return OPEN_STATUS::not_file;
    case ELOOP:  // O_NOFOLLOW met a link, or the links went round
    case ENXIO:  // a FIFO without a reader, a socket, a device that is gone
    case ENODEV:
      if (sys_lstat(host, &st) == 0 && !S_ISREG(st.st_mode)) {
        file.kind = file_kind_of(st.st_mode);
        return OPEN_STATUS::not_file;
      }
      return OPEN_STATUS::failed;
    default: return OPEN_STATUS::failed;
  }
}

// Commits the directory entry of host_path (fixed storage: it runs on a
// posting's path). A file system that cannot sync a directory (EINVAL)
// counts as done. False with errno set otherwise.
bool sync_parent_dir(const char* host_path) {
  static char dir[HOST_PATH_SIZE];
  const char* slash = strrchr(host_path, '/');
  const size_t length = slash == nullptr ? 0 : slash == host_path ? 1 : size_t(slash - host_path);
  if (length == 0) {
    dir[0] = '.';
    dir[1] = '\0';
  } else {
    memcpy(dir, host_path, length);
    dir[length] = '\0';
  }
  const int fd = sys_open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = sys_fsync(fd) == 0 || errno == EINVAL;
  const int error = errno;
  sys_close(fd);
  errno = error;
  return synced;
}

// After a transfer failed: whether it was EAGAIN from the O_NONBLOCK the open
// left, now cleared, so the transfer may be tried again (once per file).
bool blocking_again(HOST_FILE& file) {
  if (errno != EAGAIN || file.blocking) return false;
  const int error = errno;
  file.blocking = sys_fcntl(file.fd, F_SETFL, 0) == 0;
  errno = error;
  return file.blocking;
}

// fstat of an open file; a failure is kept in last_errno.
bool stat_open(HOST_FILE& file, struct stat& st) {
  if (file.fd >= 0 && sys_fstat(file.fd, &st) == 0) return true;
  file.last_errno = file.fd < 0 ? EBADF : errno;
  return false;
}

}  // namespace

OPEN_STATUS host_open(HOST_FILE& file, const char* dos_path, const char* mode) {
  file = HOST_FILE();
  bool readable = false, writable = false;
  int flags = open_flags(mode, readable, writable);
  if (flags < 0) {
    file.last_errno = EINVAL;
    return OPEN_STATUS::bad_path;
  }
  // A file that must exist is tried as spelled first: found so, it is what
  // the case-blind lookup would find, at the cost of no lookup.
  // Fixed storage: a file is opened per posting, and none of it may allocate.
  static char host[HOST_PATH_SIZE], tried[HOST_PATH_SIZE];
  const bool spelled =
      (flags & O_CREAT) == 0 && dos_spelled_host(dos_path, host, sizeof host) == DOS_STATUS::ok;
  if (!spelled && dos_to_host(dos_path, host, sizeof host) != DOS_STATUS::ok) {
    file.last_errno = ENAMETOOLONG;
    return OPEN_STATUS::bad_path;
  }
  bool created = false;
  int fd = open_no_wait(host, flags, created);
  if (fd < 0 && spelled && (errno == ENOENT || errno == ENOTDIR)) {
    const int error = errno;
    memcpy(tried, host, strlen(host) + 1);
    if (dos_to_host(dos_path, host, sizeof host) != DOS_STATUS::ok) {
      file.last_errno = ENAMETOOLONG;
      return OPEN_STATUS::bad_path;
    }
    if (strcmp(host, tried) != 0) {
      fd = open_no_wait(host, flags, created);
    } else {
      errno = error;
    }
  }
  if (fd < 0) {
    file.last_errno = errno;
    return open_failure(file, host, errno);
  }
  struct stat st;
  if (sys_fstat(fd, &st) != 0) {
    file.last_errno = errno;
    sys_close(fd);
    return OPEN_STATUS::failed;
  }
  if (!S_ISREG(st.st_mode)) {
    file.kind = file_kind_of(st.st_mode);
    file.last_errno = file.kind == FILE_KIND::directory ? EISDIR : EINVAL;
    sys_close(fd);
    return OPEN_STATUS::not_file;
  }
  // O_NONBLOCK stays: it only kept the open from waiting, and Linux gives
  // it no meaning for the reads and writes of a regular file. A transfer
  // that says EAGAIN all the same clears it and goes on.
  if (created) own_as_its_directory(fd, host);
  // A shared data file this open made is committed by name before anything
  // is written to it: the writes that follow are synced, and after a power
  // cut a synced file whose directory entry was lost is lost with them (its
  // header, its text, the counters that count it would disagree).
  // A file made new ("xb") is named by the rename that puts it in place,
  // which commits its directory then.
  if (created && (flags & (O_TRUNC | O_EXCL)) == 0 && !sync_parent_dir(host)) {
    file.last_errno = errno;
    sys_close(fd);
    return OPEN_STATUS::failed;
  }
  file.opened_length = int64_t(st.st_size);
  file.fd = fd;
  file.readable = readable;
  file.writable = writable;
  return OPEN_STATUS::ok;
}

const char* host_errno_words(int error) {
  switch (error) {
    case EDQUOT: return "the disk is full";
    case ETXTBSY: return "the file is in use";
    case EOVERFLOW: return "it is larger than 2 GB";
    default: return nullptr;
  }
}

int host_close(HOST_FILE& file) {
  if (file.fd < 0) return 0;
  int result = sys_close(file.fd);
  // Linux releases the descriptor even when close reports an error, so it is
  // never closed twice.
  if (result != 0) file.last_errno = errno;
  file.fd = -1;
  file.readable = file.writable = false;
  return result == 0 ? 0 : -1;
}

size_t host_read_at(HOST_FILE& file, void* buffer, size_t size, int64_t position) {
  if (!range_usable(file, position)) return 0;
  char* bytes = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < size) {
    ssize_t got = sys_pread(file.fd, bytes + done, size - done, off_t(position + int64_t(done)));
    if (got < 0) {
      if (blocking_again(file)) continue;
      file.last_errno = errno;
      break;
    }
    if (got == 0) break;  // end of file
    done += size_t(got);
  }
  return done;
}

size_t host_write_at(HOST_FILE& file, const void* buffer, size_t size, int64_t position) {
  if (!range_usable(file, position)) return 0;
  const char* bytes = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < size) {
    ssize_t put = sys_pwrite(file.fd, bytes + done, size - done, off_t(position + int64_t(done)));
    if (put < 0) {
      if (blocking_again(file)) continue;
      file.last_errno = errno;
      break;
    }
    if (put == 0) {  // no progress: the disk is full
      file.last_errno = ENOSPC;
      break;
    }
    done += size_t(put);
  }
  return done;
}

bool host_length(HOST_FILE& file, int64_t& length) {
  struct stat st;
  if (!stat_open(file, st)) return false;
  length = int64_t(st.st_size);
  return true;
}

bool host_truncate(HOST_FILE& file, int64_t length) {
  if (file.fd < 0 || length < 0) return false;
  if (sys_ftruncate(file.fd, off_t(length)) == 0) return true;
  file.last_errno = errno;
  return false;
}

bool host_flush(HOST_FILE& file) {
  if (file.fd < 0) {
    file.last_errno = EBADF;
    return false;
  }
  if (sys_fdatasync(file.fd) == 0) return true;
  file.last_errno = errno;
  return false;
}

LOCK_STATUS host_lock(HOST_FILE& file, int64_t position, int64_t length, bool exclusive) {
  if (!range_usable(file, position, length)) return LOCK_STATUS::failed;
  struct flock lock = lock_range(exclusive ? F_WRLCK : F_RDLCK, off_t(position), off_t(length));
  if (sys_lock(file.fd, F_OFD_SETLK, &lock) == 0) return LOCK_STATUS::locked;
  file.last_errno = errno;
  switch (errno) {
    case EAGAIN:
    case EACCES: return LOCK_STATUS::busy;
    case ENOLCK:
    case EOPNOTSUPP:
#if ENOTSUP != EOPNOTSUPP
    case ENOTSUP:
#endif
    case ENOSYS:
    case EINVAL: return LOCK_STATUS::unsupported;
    default: return LOCK_STATUS::failed;
  }
}

bool host_unlock(HOST_FILE& file, int64_t position, int64_t length) {
  if (!range_usable(file, position, length)) return false;
  struct flock lock = lock_range(F_UNLCK, off_t(position), off_t(length));
  if (sys_lock(file.fd, F_OFD_SETLK, &lock) != 0) {
    file.last_errno = errno;
    return false;
  }
  return true;
}

namespace {

int probe_open(const std::string& host, bool writable) {
  int fd =
      sys_open(host.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  if (sys_fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    sys_close(fd);
    errno = ENOENT;  // not a file to try: as if it were not there
    return -1;
  }
  return fd;
}

// One attempt; 0 when locked, else errno.
int probe_lock(int fd, short type) {
  struct flock lock = lock_range(type, off_t(LOCK_PROBE_BYTE), 1);
  return sys_lock(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

bool is_conflict(int error) { return error == EAGAIN || error == EACCES; }

}  // namespace

LOCK_PROBE host_probe_locks(const char* dos_path, int& error) {
  error = 0;
  std::string host;
  if (dos_path == nullptr || dos_to_host(dos_path, host) != DOS_STATUS::ok) return LOCK_PROBE::not_tried;
  bool writable = true;
  int first = probe_open(host, true);
  if (first < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    writable = false;
    first = probe_open(host, false);
  }
  if (first < 0) return LOCK_PROBE::not_tried;
  int second = probe_open(host, writable);
  if (second < 0) {
    sys_close(first);
    return LOCK_PROBE::not_tried;
  }
  // Only a writable file can show a conflict: shared locks do not conflict.
  const short type = writable ? F_WRLCK : F_RDLCK;
  LOCK_PROBE result = LOCK_PROBE::works;
  int got = probe_lock(first, type);
  if (got == 0) {
    if (writable) {
      int other = probe_lock(second, F_WRLCK);
      if (other == 0) {
        result = LOCK_PROBE::not_enforced;
      } else if (!is_conflict(other)) {
        result = LOCK_PROBE::refused;
        error = other;
      }
    }
  } else if (!is_conflict(got)) {  // someone else's lock there proves they work
    result = LOCK_PROBE::refused;
    error = got;
  }
  // Closing each description releases what it locked.
  sys_close(second);
  sys_close(first);
  return result;
}

bool host_get_time(HOST_FILE& file, HOST_TIME& time) {
  struct stat st;
  if (!stat_open(file, st)) return false;
  time.seconds = int64_t(st.st_mtim.tv_sec);
  time.nanoseconds = int64_t(st.st_mtim.tv_nsec);
  return true;
}

bool host_set_time(HOST_FILE& file, const HOST_TIME& time) {
  if (file.fd < 0 || time.nanoseconds < 0 || time.nanoseconds > 999999999) {
    file.last_errno = file.fd < 0 ? EBADF : EINVAL;
    return false;
  }
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // the access time stays
  times[1].tv_sec = time_t(time.seconds);
  times[1].tv_nsec = long(time.nanoseconds);
  if (sys_futimens(file.fd, times) != 0) {
    file.last_errno = errno;
    return false;
  }
  return true;
}

bool host_remove(const char* dos_path) {
  std::string host;
  if (dos_to_host(dos_path, host) != DOS_STATUS::ok) return false;
  return sys_unlink(host.c_str()) == 0;
}

bool host_move(const char* from_dos, const char* to_dos, char* reason, size_t reason_size) {
  std::string from, to;
  if (!move_paths(from_dos, to_dos, from, to, reason, reason_size)) return false;
  struct stat st;
  if (sys_lstat(from.c_str(), &st) != 0) {
    set_reason(reason, reason_size,
               errno == ENOENT || errno == ENOTDIR ? "the file does not exist" : errno_text(errno));
    return false;
  }
  // A FIFO or a link to a device would stand in the BBS in place of the report
  // (or, copied, never end).
  if (!S_ISREG(st.st_mode)) {
    HOST_FILE shown;
    shown.kind = file_kind_of(st.st_mode);
    set_reason(reason, reason_size, host_failure_text(shown));
    return false;
  }
  struct stat old;
  if (sys_lstat(to.c_str(), &old) == 0 && !S_ISREG(old.st_mode)) {
    set_reason(reason, reason_size, in_the_way_text(file_kind_of(old.st_mode)));
    return false;
  }
  int error = 0;
  if (sys_rename(from.c_str(), to.c_str()) != 0) {
    error = errno;
    if (error != EXDEV) {
      set_reason(reason, reason_size, errno_text(error));
      return false;
    }
    error = copy_over(from, to);
    if (error != 0) {
      set_reason(reason, reason_size, errno_text(error));
      return false;
    }
    if (sys_unlink(from.c_str()) != 0) {
      char text[160];
      snprintf(text, sizeof text, "the file was copied but the original could not be removed: %s",
               errno_text(errno));
      set_reason(reason, reason_size, text);
      return false;
    }
  }
  settle_moved(to);
  return true;
}

// Run as root, a file made in the BBS belongs to whoever owns the directory it
// was made in, as if that user had made it; the mode stays 0666 less the umask.
void own_as_its_directory(int fd, const std::string& host_path) {
  if (sys_geteuid() != 0) return;
  struct stat dir;
  if (sys_stat(host_dir_of(host_path).c_str(), &dir) != 0) return;
  // A failure leaves the file root's, which is what it was before.
  if (sys_fchown(fd, dir.st_uid, dir.st_gid) != 0) return;
}

bool host_same_file(const char* dos_a, const char* dos_b) {
  std::string a, b;
  if (dos_to_host(dos_a, a) != DOS_STATUS::ok || dos_to_host(dos_b, b) != DOS_STATUS::ok)
    return false;
  struct stat sa, sb;
  if (sys_stat(a.c_str(), &sa) != 0 || sys_stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
