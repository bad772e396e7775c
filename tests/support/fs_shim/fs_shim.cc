// A file system that misbehaves on purpose, for tests: loaded into glimra
// with LD_PRELOAD (or linked into a test program), it sits in front of the C
// library's fcntl and pwrite. Everything it does is chosen by environment
// variables read at each call; with none set it only passes calls on.
//
//   GLIMRA_SHIM_NOLOCK=PREFIX   open-file-description locks on files whose
//                               host path starts with PREFIX fail with ENOLCK,
//                               as on a network mount without a lock service
//   GLIMRA_SHIM_LOCK_LOG=FILE   one line per OFD lock call (not unlocks):
//                               "<host path> <0|errno>"
//   GLIMRA_SHIM_FAIL_WRITE=END  the first pwrite of whole 1024-byte records
//                               to a file whose name ends in END fails with EIO
//   GLIMRA_SHIM_NODE_APPEND=1   and at that moment a "node" appends 1024
//                               bytes of 'N' to the same file, as another
//                               program may
//   GLIMRA_SHIM_FAIL_READ=END   every pread past the first byte of a file
//                               whose name ends in END fails with EIO: the
//                               start of the file is read, the rest is not
//   GLIMRA_SHIM_FAIL_SYNC=END   fsync and fdatasync of a file whose name ends
//                               in END fail with EIO, after the first
//   GLIMRA_SHIM_SYNC_PASS=N     N of them (default 0) went through
//   GLIMRA_SHIM_SYNC_FAILS=N    and only N fail (default: all), as a disk
//                               that errs once
#undef _FILE_OFFSET_BITS
#undef _TIME_BITS
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool fd_path(int fd, char* out, size_t size) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, out, size - 1);
  if (n < 0) return false;
  out[n] = '\0';
  return true;
}

bool is_ofd_lock(int cmd, void* arg) {
  if (cmd != F_OFD_SETLK && cmd != F_OFD_SETLKW) return false;
  const struct flock* lock = static_cast<const struct flock*>(arg);
  return lock != nullptr && lock->l_type != F_UNLCK;
}

void log_lock(const char* path, int result) {
  const char* log = getenv("GLIMRA_SHIM_LOCK_LOG");
  if (log == nullptr || log[0] == '\0') return;
  int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char line[4200];
  int n = snprintf(line, sizeof line, "%s %d\n", path, result);
  if (n > 0) (void)!write(fd, line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1);
  close(fd);
}

// Whether an OFD lock call is refused; errno is set when it is.
bool refuse_lock(int fd, int cmd, void* arg) {
  if (!is_ofd_lock(cmd, arg) && cmd != F_OFD_GETLK) return false;
  const char* prefix = getenv("GLIMRA_SHIM_NOLOCK");
  const char* log = getenv("GLIMRA_SHIM_LOCK_LOG");
  if ((prefix == nullptr || prefix[0] == '\0') && (log == nullptr || log[0] == '\0')) return false;
  char path[4096];
  if (!fd_path(fd, path, sizeof path)) return false;
  const bool refused = prefix != nullptr && prefix[0] != '\0' && strncmp(path, prefix, strlen(prefix)) == 0;
  if (is_ofd_lock(cmd, arg)) log_lock(path, refused ? ENOLCK : 0);
  if (refused) errno = ENOLCK;
  return refused;
}

using FCNTL = int (*)(int, int, ...);

int forward_fcntl(FCNTL real, int fd, int cmd, va_list args) {
  void* arg = va_arg(args, void*);
  if (refuse_lock(fd, cmd, arg)) return -1;
  return real(fd, cmd, arg);
}

bool fail_this_write(int fd, size_t size) {
  static bool failed_once = false;
  const char* end = getenv("GLIMRA_SHIM_FAIL_WRITE");
  if (failed_once || end == nullptr || end[0] == '\0' || size == 0 || size % 1024 != 0) return false;
  char path[4096];
  if (!fd_path(fd, path, sizeof path)) return false;
  const size_t length = strlen(path), end_length = strlen(end);
  if (length < end_length || strcmp(path + length - end_length, end) != 0) return false;
  failed_once = true;
  const char* append = getenv("GLIMRA_SHIM_NODE_APPEND");
  int node = append != nullptr && strcmp(append, "1") == 0 ? open(path, O_WRONLY | O_APPEND | O_CLOEXEC) : -1;
  if (node >= 0) {
    char record[1024];
    memset(record, 'N', sizeof record);
    (void)!write(node, record, sizeof record);
    close(node);
  }
  errno = EIO;
  return true;
}

bool fail_this_read(int fd, long long position) {
  const char* end = getenv("GLIMRA_SHIM_FAIL_READ");
  if (end == nullptr || end[0] == '\0' || position <= 0) return false;
  char path[4096];
  if (!fd_path(fd, path, sizeof path)) return false;
  const size_t length = strlen(path), end_length = strlen(end);
  if (length < end_length || strcmp(path + length - end_length, end) != 0) return false;
  errno = EIO;
  return true;
}

bool fail_this_sync(int fd) {
  static long passed = 0, failed = 0;
  const char* end = getenv("GLIMRA_SHIM_FAIL_SYNC");
  if (end == nullptr || end[0] == '\0') return false;
  char path[4096];
  if (!fd_path(fd, path, sizeof path)) return false;
  const size_t length = strlen(path), end_length = strlen(end);
  if (length < end_length || strcmp(path + length - end_length, end) != 0) return false;
  const char* pass = getenv("GLIMRA_SHIM_SYNC_PASS");
  if (passed < (pass != nullptr ? atol(pass) : 0)) {
    ++passed;
    return false;
  }
  const char* fails = getenv("GLIMRA_SHIM_SYNC_FAILS");
  if (fails != nullptr && fails[0] != '\0' && failed >= atol(fails)) return false;
  ++failed;
  errno = EIO;
  return true;
}

}  // namespace

extern "C" {

int fsync(int fd) {
  using SYNC = int (*)(int);
  static SYNC real = next<SYNC>("fsync");
  if (fail_this_sync(fd)) return -1;
  return real(fd);
}

int fdatasync(int fd) {
  using SYNC = int (*)(int);
  static SYNC real = next<SYNC>("fdatasync");
  if (fail_this_sync(fd)) return -1;
  return real(fd);
}

// fcntl, its 64-bit-offset name, and what a 32-bit program built with 64-bit
// times calls for it: one body each, which only their names tell apart.
#define SHIM_FCNTL(name)                                  \
  int name(int fd, int cmd, ...) {                        \
    va_list args;                                         \
    va_start(args, cmd);                                  \
    static FCNTL real = next<FCNTL>(#name);               \
    int result = forward_fcntl(real, fd, cmd, args);      \
    va_end(args);                                         \
    return result;                                        \
  }
SHIM_FCNTL(fcntl)
SHIM_FCNTL(fcntl64)
SHIM_FCNTL(__fcntl_time64)

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t position) {
  using PWRITE = ssize_t (*)(int, const void*, size_t, off_t);
  static PWRITE real = next<PWRITE>("pwrite");
  if (fail_this_write(fd, size)) return -1;
  return real(fd, buffer, size, position);
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off64_t position) {
  using PWRITE = ssize_t (*)(int, const void*, size_t, off64_t);
  static PWRITE real = next<PWRITE>("pwrite64");
  if (fail_this_write(fd, size)) return -1;
  return real(fd, buffer, size, position);
}

ssize_t pread(int fd, void* buffer, size_t size, off_t position) {
  using PREAD = ssize_t (*)(int, void*, size_t, off_t);
  static PREAD real = next<PREAD>("pread");
  if (fail_this_read(fd, (long long)position)) return -1;
  return real(fd, buffer, size, position);
}

ssize_t pread64(int fd, void* buffer, size_t size, off64_t position) {
  using PREAD = ssize_t (*)(int, void*, size_t, off64_t);
  static PREAD real = next<PREAD>("pread64");
  if (fail_this_read(fd, (long long)position)) return -1;
  return real(fd, buffer, size, position);
}

}  // extern "C"
