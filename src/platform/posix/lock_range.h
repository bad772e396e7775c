// The byte range of one open-file-description lock (F_OFD_SETLK, F_OFD_GETLK),
// for the platform's own files only: it brings in the host's <fcntl.h>.
#pragma once

#include <fcntl.h>

// length 0 reaches to the end of the file and past it, however it grows.
// l_pid stays 0: the kernel refuses an OFD request with any other.
inline struct flock lock_range(short type, off_t start, off_t length) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  lock.l_pid = 0;
  return lock;
}
