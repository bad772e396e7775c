/*
 * Takes POSIX record locks through fcntl, in the calling process or in a forked child, so that a
 * test can meet a lock it does not own. The system keeps these locks per process: a process never
 * conflicts with itself, and its locks go when it exits. Probing and holding therefore both fork,
 * and ending the child releases its lock.
 */
#include "support/posix_locks.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

int take_posix_lock(const std::string& host_path, off_t start, off_t length, short type) {
  int fd = open(host_path.c_str(), O_RDWR);
  if (fd < 0) return -1;
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  // The descriptor stays open because closing any descriptor of the file would drop this process's
  // locks on it.
  return fcntl(fd, F_SETLK, &lock) == 0 ? 0 : errno;
}

int try_posix_lock(const std::string& host_path, off_t start, off_t length, short type) {
  pid_t pid = fork();
  if (pid == 0) {
    const int result = take_posix_lock(host_path, start, length, type);
    _exit(result < 0 ? 100 : result);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool LOCK_HOLDER::start(const std::string& host_path, off_t start, off_t length, int hold_ms,
                        short type) {
  int ready[2];
  if (pipe(ready) != 0) return false;
  pid = fork();
  if (pid == 0) {
    close(ready[0]);
    char ok = take_posix_lock(host_path, start, length, type) == 0 ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1) _exit(2);
    if (hold_ms < 0) {
      for (;;) pause();
    }
    usleep(useconds_t(hold_ms) * 1000);
    _exit(0);
  }
  // With the parent's write end closed, a child that dies before reporting gives end of file
  // below, not an endless wait.
  close(ready[1]);
  char ok = 'n';
  bool got = read(ready[0], &ok, 1) == 1;
  close(ready[0]);
  if (got && ok == 'y') return true;
  stop();
  return false;
}

bool LOCK_HOLDER::region_free(const std::string& host_path, off_t start, off_t length,
                              short type) {
  return try_posix_lock(host_path, start, length, type) == 0;
}

void LOCK_HOLDER::stop() {
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
}

void LOCK_HOLDER::wait() {
  if (pid > 0) {
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
}
