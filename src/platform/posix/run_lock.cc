#include "platform/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/posix/system_calls.h"

RUN_LOCK lock_current_directory(std::string& host_dir, int& error) {
  error = 0;
  char path[PATH_MAX];
  host_dir = sys_getcwd(path, sizeof path) != nullptr ? path : ".";
  // Never closed: the lock lasts as long as the process.
  static int held_fd = -1;
  if (held_fd >= 0) return RUN_LOCK::held;
  int fd = sys_open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return RUN_LOCK::unsupported;
  }
  if (sys_flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno;
    sys_close(fd);
    return error == EWOULDBLOCK ? RUN_LOCK::busy : RUN_LOCK::unsupported;
  }
  held_fd = fd;
  return RUN_LOCK::held;
}

RUN_LOCK current_directory_lock_state(std::string& host_dir, int& error) {
  error = 0;
  char path[PATH_MAX];
  host_dir = sys_getcwd(path, sizeof path) != nullptr ? path : ".";
  int fd = sys_open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return RUN_LOCK::unsupported;
  }
  // A shared lock conflicts with a run's exclusive one; it is let go at once.
  RUN_LOCK state = RUN_LOCK::held;
  if (sys_flock(fd, LOCK_SH | LOCK_NB) != 0) {
    error = errno;
    state = error == EWOULDBLOCK ? RUN_LOCK::busy : RUN_LOCK::unsupported;
  }
  sys_close(fd);  // releases the probe's lock
  return state;
}
