// The lock probe for a look that must change nothing.
//
// Linux: an open-file-description lock (F_OFD_SETLK) belongs to one opening;
// F_OFD_GETLK through another opening reports it as a conflict for an
// exclusive request. F_OFD_GETLK needs no write access, F_OFD_SETLK of a
// shared lock needs read access only, so a read-only opening suffices for
// both. A file system without lock support answers ENOLCK (or EINVAL, or
// EOPNOTSUPP on some network file systems). A file system that locks only on
// its client (an SMB mount with oplocks, NFS without lockd) may answer as if
// locks worked: this probe sees this machine only.

#include "platform/lock_probe_at.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix/lock_range.h"
#include "platform/posix/system_calls.h"

namespace {

struct flock probe_byte(short type) { return lock_range(type, off_t(LOCK_PROBE_BYTE), 1); }

}  // namespace

LOCK_PROBE host_probe_locks_read_only_at(const std::string& host, int& errno_out) {
  int first = sys_open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (first < 0) {
    errno_out = errno;
    return LOCK_PROBE::not_tried;
  }
  int second = sys_open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (second < 0) {
    errno_out = errno;
    sys_close(first);
    return LOCK_PROBE::not_tried;
  }
  LOCK_PROBE result = LOCK_PROBE::works;
  struct flock lock = probe_byte(F_RDLCK);
  if (sys_lock(first, F_OFD_SETLK, &lock) != 0) {
    errno_out = errno;
    // Another program holding this very byte is no reason to doubt locks.
    result = (errno == EAGAIN || errno == EACCES) ? LOCK_PROBE::works : LOCK_PROBE::refused;
  } else {
    struct flock query = probe_byte(F_WRLCK);
    if (sys_lock(second, F_OFD_GETLK, &query) != 0) {
      errno_out = errno;
      result = LOCK_PROBE::refused;
    } else if (query.l_type == F_UNLCK) {
      result = LOCK_PROBE::not_enforced;
    }
  }
  sys_close(second);
  sys_close(first);  // releases the probe's lock
  return result;
}
