// The argument check of the seams' transfers and locks, the same on every
// host.
#pragma once

#include <cerrno>
#include <cstdint>

#include "platform/host_file.h"

// False, with last_errno set, when the file is not open (EBADF) or the
// range is negative (EINVAL).
inline bool range_usable(HOST_FILE& file, int64_t position, int64_t length = 0) {
  if (file.fd >= 0 && position >= 0 && length >= 0) return true;
  file.last_errno = file.fd < 0 ? EBADF : EINVAL;
  return false;
}
