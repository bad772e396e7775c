/*
 * Writes a temporary file in full and renames it over its target, carrying one error value from
 * temp_write through the steps of temp_commit.
 */
#include "platform/posix/temp_replace.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/posix/system_calls.h"

int temp_write(int fd, const void* bytes, size_t size) {
  const char* at = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t n = sys_write(fd, at, size);
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;  // no progress: the disk is full
    at += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

int temp_commit(int fd, const std::string& temp, const std::string& to, int error,
                const mode_t* mode, const timespec* written) {
  if (error == 0 && mode != nullptr && sys_fchmod(fd, *mode) != 0) error = errno;
  if (error == 0 && written != nullptr) {
    // UTIME_OMIT leaves the access time alone; only the last-written time is set.
    const struct timespec times[2] = {{0, UTIME_OMIT}, *written};
    if (sys_futimens(fd, times) != 0) error = errno;
  }
  // The data must reach the disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  if (error == 0 && sys_fsync(fd) != 0) error = errno;
  if (sys_close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && sys_rename(temp.c_str(), to.c_str()) != 0) error = errno;
  if (error != 0) sys_unlink(temp.c_str());
  return error;
}
