// Who holds a lock is asked of /proc. What Linux guarantees: /proc/locks
// lists every flock with the process that took it, the device (major:minor,
// in hex) and the inode of what it locks; /proc/PID/fd/N names the file or
// directory that descriptor has open. What it does not: a holder in another
// PID namespace (a container) shows a process number of no meaning here, and
// another user's descriptors are readable only by root; then the line names
// the process alone, or nobody.
#include "platform/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/posix/system_calls.h"

namespace {

// Never closed: each lock lasts as long as the process.
constinit int home_fd = -1;
constinit int bbs_fd = -1;

std::string current_host_dir() {
  char path[PATH_MAX];
  return sys_getcwd(path, sizeof path) != nullptr ? path : ".";
}

RUN_LOCK lock_here(int& held_fd, int& error) {
  error = 0;
  if (held_fd >= 0) return RUN_LOCK::held;
  int fd = sys_open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return RUN_LOCK::unsupported;
  }
  // The BBS main directory may be Glimra's own: a second flock through a new
  // description would meet this process's own.
  struct stat here = {}, home = {};
  if (&held_fd == &bbs_fd && home_fd >= 0 && sys_fstat(fd, &here) == 0 &&
      sys_fstat(home_fd, &home) == 0 && here.st_dev == home.st_dev && here.st_ino == home.st_ino) {
    sys_close(fd);
    held_fd = home_fd;
    return RUN_LOCK::held;
  }
  if (sys_flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno;
    sys_close(fd);
    return error == EWOULDBLOCK ? RUN_LOCK::busy : RUN_LOCK::unsupported;
  }
  held_fd = fd;
  return RUN_LOCK::held;
}

// /proc/locks, whole enough for a few hundred locks; empty when unreadable.
std::string proc_locks() {
  std::string text;
  int fd = sys_open("/proc/locks", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (ssize_t n; text.size() < 256 * 1024 && (n = sys_read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, size_t(n));
  sys_close(fd);
  return text;
}

struct FLOCK_ENTRY {
  long process;
  unsigned major_number, minor_number;
  unsigned long inode;
};

// "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; false for other lines.
bool parse_flock(const char* line, FLOCK_ENTRY& entry) {
  char kind[16], mode[16], access[16];
  return std::sscanf(line, "%*d: %15s %15s %15s %ld %x:%x:%lu", kind, mode, access,
                     &entry.process, &entry.major_number, &entry.minor_number,
                     &entry.inode) == 7 &&
         std::strcmp(kind, "FLOCK") == 0 && std::strcmp(access, "WRITE") == 0;
}

// The next exclusive FLOCK line of /proc/locks from `at` on, parsed; false
// at the end.
bool next_flock(const std::string& locks, size_t& at, FLOCK_ENTRY& entry) {
  while (at < locks.size()) {
    size_t end = locks.find('\n', at);
    if (end == std::string::npos) end = locks.size();
    const std::string line = locks.substr(at, end - at);
    at = end + 1;
    entry = FLOCK_ENTRY();
    if (parse_flock(line.c_str(), entry)) return true;
  }
  return false;
}

// The other directory the holder keeps an exclusive flock on (its own
// Glimra directory), found among its open descriptors.
std::string holder_glimra_dir(const std::string& locks, long process, const struct stat& bbs) {
  for (int fd = 0; fd < 64; ++fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/%ld/fd/%d", process, fd);
    char target[PATH_MAX];
    if (sys_realpath(link, target) == nullptr) continue;
    struct stat st = {};
    if (sys_stat(target, &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    if (st.st_dev == bbs.st_dev && st.st_ino == bbs.st_ino) continue;
    size_t at = 0;
    FLOCK_ENTRY entry = {};
    while (next_flock(locks, at, entry))
      if (entry.process == process && entry.inode == st.st_ino) return target;
  }
  return "";
}

// Who holds the exclusive flock on the current directory: /proc/locks names
// the process by the inode, and that process's descriptors name its own
// directory (readable for a process of the same user, or for root).
RUN_HOLDER holder_here() {
  RUN_HOLDER holder;
  struct stat here = {};
  if (sys_stat(".", &here) != 0) return holder;
  const std::string locks = proc_locks();
  size_t at = 0;
  FLOCK_ENTRY entry = {};
  while (next_flock(locks, at, entry)) {
    if (entry.inode == here.st_ino && entry.major_number == major(here.st_dev) &&
        entry.minor_number == minor(here.st_dev) && entry.process > 0) {
      holder.process = entry.process;
      holder.glimra_dir = holder_glimra_dir(locks, entry.process, here);
      break;
    }
  }
  return holder;
}

}  // namespace

RUN_LOCK lock_current_directory(std::string& host_dir, int& error) {
  host_dir = current_host_dir();
  return lock_here(home_fd, error);
}

RUN_LOCK lock_bbs_directory(std::string& host_dir, RUN_HOLDER& holder, int& error) {
  host_dir = current_host_dir();
  holder = RUN_HOLDER();
  const RUN_LOCK got = lock_here(bbs_fd, error);
  if (got == RUN_LOCK::busy) holder = holder_here();
  return got;
}

RUN_LOCK current_directory_lock_state(std::string& host_dir, int& error) {
  error = 0;
  host_dir = current_host_dir();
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
