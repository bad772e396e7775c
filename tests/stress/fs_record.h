// A traced child's changes to the files under one directory, recorded call
// by call with their bytes: writes (with the file offset the kernel used),
// truncations, creations, renames, links, removals and the syncs, each as
// the kernel reported it done. Calls that could change a file in a way this
// record does not follow are named, so a test can refuse to trust a record
// that misses them.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "stress/child_processes.h"
#include "stress/traced_runs.h"

namespace stress {

enum class FS_KIND { WRITE, TRUNCATE, CREATE, MKDIR, RENAME, LINK, UNLINK, RMDIR, SYNC_FILE, SYNC_DIR, SYNC_ALL };

// One change, its paths relative to the recorded directory.
struct FS_OP {
  FS_KIND kind = FS_KIND::WRITE;
  std::string path, to;  // to: the new name of a rename or link
  uint64_t offset = 0;   // WRITE: where; TRUNCATE: the new length
  std::string data;      // WRITE: the bytes written
  long call = 0;         // the child's system call it came from (from 0)
};

inline const char* kind_name(FS_KIND k) {
  switch (k) {
    case FS_KIND::WRITE: return "write";
    case FS_KIND::TRUNCATE: return "truncate";
    case FS_KIND::CREATE: return "create";
    case FS_KIND::MKDIR: return "mkdir";
    case FS_KIND::RENAME: return "rename";
    case FS_KIND::LINK: return "link";
    case FS_KIND::UNLINK: return "unlink";
    case FS_KIND::RMDIR: return "rmdir";
    case FS_KIND::SYNC_FILE: return "sync";
    case FS_KIND::SYNC_DIR: return "directory sync";
    case FS_KIND::SYNC_ALL: return "sync of everything";
  }
  return "?";
}

inline std::string describe(const FS_OP& op) {
  std::string s = std::string(kind_name(op.kind)) + " " + op.path;
  if (op.kind == FS_KIND::WRITE)
    s += " at " + std::to_string(op.offset) + " (" + std::to_string(op.data.size()) + " bytes)";
  if (op.kind == FS_KIND::TRUNCATE) s += " to " + std::to_string(op.offset);
  if (!op.to.empty()) s += " -> " + op.to;
  return s;
}

struct FS_RECORDING {
  std::vector<FS_OP> ops;
  std::vector<std::string> unfollowed;  // calls under the directory the record cannot replay
  long calls = 0;
};

namespace fs_record_detail {

inline std::string link_of(const std::string& proc_path) {
  char buffer[4096];
  const ssize_t n = readlink(proc_path.c_str(), buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

inline std::string fd_path(pid_t pid, uint64_t fd) {
  return link_of("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd));
}

// A path argument made absolute as the kernel resolves it (lexically: the
// program names its files by absolute paths, so this is enough here).
inline std::string at_path(pid_t pid, uint64_t dirfd, uint64_t address) {
  const std::string p = tracee_string(pid, address);
  if (!p.empty() && p[0] == '/') return p;
  const std::string base = int(dirfd) == AT_FDCWD
                               ? link_of("/proc/" + std::to_string(pid) + "/cwd")
                               : fd_path(pid, dirfd);
  return base + "/" + p;
}

// The file position and whether the descriptor appends.
inline bool fd_position(pid_t pid, uint64_t fd, uint64_t& pos, bool& append) {
  const std::string info =
      read_file("/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(fd));
  const size_t p = info.find("pos:"), f = info.find("flags:");
  if (p == std::string::npos || f == std::string::npos) return false;
  pos = std::strtoull(info.c_str() + p + 4, nullptr, 10);
  append = (std::strtoul(info.c_str() + f + 6, nullptr, 8) & O_APPEND) != 0;
  return true;
}

// What the entry of a call left for its exit.
struct PENDING {
  bool relevant = false;
  FS_OP op;
  bool existed = false;  // a creating open: the name was there before
  bool truncates = false;
  uint64_t buffer = 0;   // a write's buffer in the child
  long vectors = -1;     // ... or its array of this many iovecs
  std::string unfollowed;
};

// The bytes a write moved, from its buffer or its iovecs.
inline bool written_bytes(pid_t pid, const PENDING& p, size_t length, std::string& out) {
  out.assign(length, '\0');
  if (length == 0) return true;
  if (p.vectors < 0) return tracee_bytes(pid, p.buffer, out.data(), length);
  size_t at = 0;
  for (long v = 0; v < p.vectors && at < length; ++v) {
    uint64_t vec[2];  // base, length
    if (!tracee_bytes(pid, p.buffer + uint64_t(v) * sizeof vec, vec, sizeof vec)) return false;
    const size_t n = std::min<size_t>(size_t(vec[1]), length - at);
    if (n > 0 && !tracee_bytes(pid, vec[0], out.data() + at, n)) return false;
    at += n;
  }
  return at == length;
}

}  // namespace fs_record_detail

// Runs a traced child (spawned with `traced`) to its end, recording what it
// changes under `root` (a real path, no trailing slash). The child's output is
// collected meanwhile.
inline FS_RECORDING record_changes(CHILD& child, const std::string& root) {
  using namespace fs_record_detail;
  FS_RECORDING rec;
  const std::string prefix = root + "/";
  auto inside = [&](const std::string& p) { return p.rfind(prefix, 0) == 0; };
  auto rel = [&](const std::string& p) { return p.substr(prefix.size()); };

  int status = 0;
  if (waitpid(child.pid, &status, 0) < 0 || !WIFSTOPPED(status)) {
    reap(child, status);
    return rec;
  }
  ptrace(PTRACE_SETOPTIONS, child.pid, nullptr,
         reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
  PENDING pending;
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
    if (!WIFSTOPPED(status)) continue;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      if (WSTOPSIG(status) != SIGTRAP) deliver = WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info info = {};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, child.pid, reinterpret_cast<void*>(sizeof info), &info) <= 0)
      continue;
    const pid_t pid = child.pid;
    if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
      pending = PENDING();
      pending.op.call = rec.calls++;
      const uint64_t nr = info.entry.nr;
      const uint64_t* a = info.entry.args;
      FS_OP& op = pending.op;
      std::string path, to;
      switch (nr) {
        case SYS_write: case SYS_pwrite64: case SYS_writev: case SYS_pwritev: {
          path = fd_path(pid, a[0]);
          op.kind = FS_KIND::WRITE;
          pending.buffer = a[1];
          pending.vectors = nr == SYS_writev || nr == SYS_pwritev ? long(a[2]) : -1;
          if (nr == SYS_pwrite64 || nr == SYS_pwritev) {
            op.offset = a[3];
          } else {
            bool append = false;
            if (!fd_position(pid, a[0], op.offset, append)) break;
            if (append) {
              struct stat st;
              if (stat(("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(a[0])).c_str(), &st) == 0)
                op.offset = uint64_t(st.st_size);
            }
          }
          break;
        }
        case SYS_ftruncate:
          path = fd_path(pid, a[0]);
          op.kind = FS_KIND::TRUNCATE;
          op.offset = a[1];
          break;
        case SYS_truncate:
          path = at_path(pid, uint64_t(AT_FDCWD), a[0]);
          op.kind = FS_KIND::TRUNCATE;
          op.offset = a[1];
          break;
        case SYS_open: case SYS_openat: case SYS_creat: {
          const uint64_t flags = nr == SYS_openat ? a[2] : nr == SYS_open ? a[1] : (O_CREAT | O_TRUNC | O_WRONLY);
          path = nr == SYS_openat ? at_path(pid, a[0], a[1]) : at_path(pid, uint64_t(AT_FDCWD), a[0]);
          if ((flags & O_TMPFILE) == O_TMPFILE) {
            if (inside(path)) pending.unfollowed = "an O_TMPFILE open in " + rel(path);
            path.clear();
            break;
          }
          if (!(flags & (O_CREAT | O_TRUNC))) {
            path.clear();
            break;
          }
          struct stat st;
          pending.existed = lstat(path.c_str(), &st) == 0;
          pending.truncates = (flags & O_TRUNC) && (flags & O_ACCMODE) != O_RDONLY;
          op.kind = FS_KIND::CREATE;
          break;
        }
        case SYS_mkdir: case SYS_mkdirat:
          path = nr == SYS_mkdirat ? at_path(pid, a[0], a[1]) : at_path(pid, uint64_t(AT_FDCWD), a[0]);
          op.kind = FS_KIND::MKDIR;
          break;
        case SYS_rename: case SYS_renameat: case SYS_renameat2:
        case SYS_link: case SYS_linkat: {
          const bool at = nr != SYS_rename && nr != SYS_link;
          path = at ? at_path(pid, a[0], a[1]) : at_path(pid, uint64_t(AT_FDCWD), a[0]);
          to = at ? at_path(pid, a[2], a[3]) : at_path(pid, uint64_t(AT_FDCWD), a[1]);
          op.kind = nr == SYS_link || nr == SYS_linkat ? FS_KIND::LINK : FS_KIND::RENAME;
          if (nr == SYS_renameat2 && (a[4] & 2 /* RENAME_EXCHANGE */) && (inside(path) || inside(to)))
            pending.unfollowed = "an exchanging rename of " + path;
          break;
        }
        case SYS_unlink: case SYS_unlinkat: case SYS_rmdir: {
          path = nr == SYS_unlinkat ? at_path(pid, a[0], a[1]) : at_path(pid, uint64_t(AT_FDCWD), a[0]);
          const bool dir = nr == SYS_rmdir || (nr == SYS_unlinkat && (a[2] & AT_REMOVEDIR));
          op.kind = dir ? FS_KIND::RMDIR : FS_KIND::UNLINK;
          break;
        }
        case SYS_fsync: case SYS_fdatasync: {
          path = fd_path(pid, a[0]);
          struct stat st;
          const bool dir = stat(("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(a[0])).c_str(), &st) == 0 &&
                           S_ISDIR(st.st_mode);
          op.kind = dir ? FS_KIND::SYNC_DIR : FS_KIND::SYNC_FILE;
          break;
        }
        case SYS_sync: case SYS_syncfs:
          op.kind = FS_KIND::SYNC_ALL;
          pending.relevant = true;
          break;
        case SYS_pwritev2: case SYS_fallocate:
        case SYS_copy_file_range: case SYS_sendfile: case SYS_splice: {
          const std::string target = fd_path(pid, nr == SYS_copy_file_range ? a[2] : nr == SYS_sendfile ? a[0] : a[0]);
          const std::string out = nr == SYS_splice ? fd_path(pid, a[2]) : target;
          if (inside(target) || inside(out))
            pending.unfollowed = "system call " + std::to_string(nr) + " on " + out;
          break;
        }
        default:
          break;
      }
      if (!path.empty() && inside(path)) {
        pending.relevant = true;
        op.path = rel(path);
        if (!to.empty()) {
          if (inside(to)) op.to = rel(to);
          else pending.unfollowed = "a rename or link out of the directory: " + to;
        }
      } else if (!to.empty() && inside(to)) {
        pending.unfollowed = "a rename or link into the directory from " + path;
      }
    } else if (info.op == PTRACE_SYSCALL_INFO_EXIT) {
      if (!pending.unfollowed.empty() && !info.exit.is_error)
        rec.unfollowed.push_back(pending.unfollowed);
      if (pending.relevant && !info.exit.is_error) {
        FS_OP op = pending.op;
        if (op.kind == FS_KIND::WRITE) {
          if (!written_bytes(pid, pending, size_t(info.exit.rval), op.data))
            rec.unfollowed.push_back("the bytes of a write to " + op.path);
          if (info.exit.rval > 0) rec.ops.push_back(op);
        } else if (op.kind == FS_KIND::CREATE) {
          if (!pending.existed) rec.ops.push_back(op);
          else if (pending.truncates) {
            op.kind = FS_KIND::TRUNCATE;
            op.offset = 0;
            rec.ops.push_back(op);
          }
        } else {
          rec.ops.push_back(op);
        }
      }
      pending = PENDING();
    }
    if ((rec.calls & 255) == 0) pump(child, 0);
  }
  finish(child, 10);
  return rec;
}

}  // namespace stress
