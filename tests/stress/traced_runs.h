// A child run under ptrace: stopped after N system calls, or on the way into
// a chosen change of a chosen file, with a log of the calls that change files.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "stress/child_processes.h"

namespace stress {

// Whether a system call about to run can change a file: writes (not to the
// screen), truncations, renames, removals, opens that create or empty.
inline bool changes_files(const __ptrace_syscall_info& info) {
  const uint64_t nr = info.entry.nr;
  const uint64_t* a = info.entry.args;
  switch (nr) {
    case SYS_write: case SYS_pwrite64: case SYS_writev: case SYS_pwritev: case SYS_pwritev2:
      return a[0] > 2;
    case SYS_ftruncate: case SYS_truncate: case SYS_rename: case SYS_renameat:
    case SYS_renameat2: case SYS_unlink: case SYS_unlinkat: case SYS_mkdir: case SYS_mkdirat:
    case SYS_fallocate:
      return true;
    case SYS_open: return (a[1] & (O_CREAT | O_TRUNC)) != 0;
    case SYS_openat: return (a[2] & (O_CREAT | O_TRUNC)) != 0;
    default: return false;
  }
}

inline bool starts_a_process(uint64_t nr) {
  return nr == SYS_execve || nr == SYS_execveat || nr == SYS_fork || nr == SYS_vfork ||
         nr == SYS_clone || nr == SYS_clone3;
}

inline bool is_write(uint64_t nr) {
  return nr == SYS_write || nr == SYS_pwrite64 || nr == SYS_writev || nr == SYS_pwritev ||
         nr == SYS_pwritev2;
}

// A string in the traced process, read through its memory file one page at a
// time, so a name that ends near an unmapped page is still read.
inline std::string tracee_string(pid_t pid, uint64_t address) {
  const std::string mem = "/proc/" + std::to_string(pid) + "/mem";
  int fd = ::open(mem.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string s;
  while (s.size() < 4096) {
    char chunk[256];
    const uint64_t to_page_end = 4096 - (address & 4095);
    const size_t want = size_t(std::min<uint64_t>(sizeof chunk, to_page_end));
    const ssize_t n = pread(fd, chunk, want, off_t(address));
    if (n <= 0) break;
    const char* nul = static_cast<const char*>(memchr(chunk, '\0', size_t(n)));
    s.append(chunk, nul ? size_t(nul - chunk) : size_t(n));
    if (nul) break;
    address += uint64_t(n);
  }
  ::close(fd);
  return s;
}

// Bytes of the traced process's memory; false when they cannot be read.
inline bool tracee_bytes(pid_t pid, uint64_t address, void* out, size_t length) {
  const std::string mem = "/proc/" + std::to_string(pid) + "/mem";
  int fd = ::open(mem.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool read_all = pread(fd, out, length, off_t(address)) == ssize_t(length);
  ::close(fd);
  return read_all;
}

// Whether a call asks for a region lock (not its release).
inline bool takes_lock(pid_t pid, const __ptrace_syscall_info& info) {
  const uint64_t cmd = info.entry.args[1];
  if (info.entry.nr != SYS_fcntl ||
      (cmd != F_SETLK && cmd != F_SETLKW && cmd != F_OFD_SETLK && cmd != F_OFD_SETLKW))
    return false;
  struct flock l = {};
  return tracee_bytes(pid, info.entry.args[2], &l, sizeof l) && l.l_type != F_UNLCK;
}

// The last component of the file a call that can change files works on:
// where its descriptor leads, or the (first) path it names.
inline std::string call_target(pid_t pid, const __ptrace_syscall_info& info) {
  const uint64_t* a = info.entry.args;
  std::string path;
  switch (info.entry.nr) {
    case SYS_open: case SYS_truncate: case SYS_rename: case SYS_unlink: case SYS_mkdir:
      path = tracee_string(pid, a[0]);
      break;
    case SYS_openat: case SYS_renameat: case SYS_renameat2: case SYS_unlinkat: case SYS_mkdirat:
      path = tracee_string(pid, a[1]);
      break;
    default: {
      char link[4096];
      const std::string fd = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(a[0]);
      const ssize_t n = readlink(fd.c_str(), link, sizeof link - 1);
      if (n > 0) path.assign(link, size_t(n));
    }
  }
  return path.substr(path.find_last_of('/') + 1);
}

struct TRACE_LOG {
  std::vector<long> changing;   // numbers (from 0) of the calls that could change a file
  std::vector<std::string> targets;  // for each of them: the file's name (call_target)
  std::vector<bool> writes;          // ... and whether it writes into the file
  std::vector<uint64_t> spawns; // calls that start a process or run a program
  std::string killed;           // the file of the call the kill came before
};

// For a traced run among other processes. The kill comes on the way into the
// `occurrence`-th (from 0) call that writes into `file` (with `write` false:
// that changes it otherwise, e.g. creates it); counted per file, so calls on
// other files whose number varies from run to run, such as a creating open
// another process made unnecessary, do not move it. The pause before every
// call that takes a region lock widens each window in which the program holds
// no lock, so that a change another process makes between a read and a write
// the program did not hold together is lost for sure, not by chance.
struct CHANGE_PLAN {
  std::string file;
  bool write = true;
  long occurrence = -1;  // no kill when negative
  long pause_us = 0;
};

// A traced child (spawned with `traced`): lets it make `calls` system calls,
// then kills it on the way into the next one (calls < 0: to its end); or, with
// `changes` >= 0, kills it on the way into the call after its first `changes`
// calls that could change a file; or as `plan` says. Returns the number of
// calls it made; `log` gets what they were. Output is collected meanwhile.
inline long run_traced(CHILD& child, long calls, TRACE_LOG* log = nullptr, long changes = -1,
                       const CHANGE_PLAN& plan = {}) {
  TRACE_LOG own;
  if (log == nullptr && (changes >= 0 || plan.occurrence >= 0)) log = &own;
  std::map<std::pair<std::string, bool>, long> seen;  // calls per file and kind
  int status = 0;
  if (waitpid(child.pid, &status, 0) < 0 || !WIFSTOPPED(status)) {
    reap(child, status);
    return 0;
  }
  ptrace(PTRACE_SETOPTIONS, child.pid, nullptr,
         reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
  long entered = 0;
  bool inside = false;
  int deliver = 0;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, child.pid, nullptr, reinterpret_cast<void*>(long(deliver))) != 0)
      break;
    deliver = 0;
    if (waitpid(child.pid, &status, 0) < 0) break;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      reap(child, status);
      break;
    }
    if (WIFSTOPPED(status) && WSTOPSIG(status) == (SIGTRAP | 0x80)) {
      if (!inside) {
        if (calls >= 0 && entered == calls) {
          kill(child.pid, SIGKILL);
          waitpid(child.pid, &status, 0);
          reap(child, status);
          break;
        }
        if (log != nullptr) {
          __ptrace_syscall_info info = {};
          if (ptrace(PTRACE_GET_SYSCALL_INFO, child.pid, reinterpret_cast<void*>(sizeof info),
                     &info) > 0 &&
              info.op == PTRACE_SYSCALL_INFO_ENTRY) {
            if (changes_files(info)) {
              const std::string target = call_target(child.pid, info);
              const bool write = is_write(info.entry.nr);
              const long nth = seen[{target, write}]++;
              if (long(log->changing.size()) == changes ||
                  (write == plan.write && nth == plan.occurrence &&
                   strcasecmp(target.c_str(), plan.file.c_str()) == 0)) {
                log->killed = target;
                kill(child.pid, SIGKILL);
                waitpid(child.pid, &status, 0);
                reap(child, status);
                break;
              }
              log->changing.push_back(entered);
              log->targets.push_back(target);
              log->writes.push_back(write);
            }
            if (plan.pause_us > 0 && takes_lock(child.pid, info)) {
              struct timespec t = {plan.pause_us / 1000000, plan.pause_us % 1000000 * 1000};
              while (nanosleep(&t, &t) != 0 && errno == EINTR) {
              }
            }
            if (starts_a_process(info.entry.nr)) log->spawns.push_back(info.entry.nr);
          }
        }
        ++entered;
      }
      inside = !inside;
    } else if (WIFSTOPPED(status) && WSTOPSIG(status) != SIGTRAP) {
      deliver = WSTOPSIG(status);
    }
    if ((entered & 255) == 0) pump(child, 0);
  }
  finish(child, 10);
  return entered;
}

}  // namespace stress
