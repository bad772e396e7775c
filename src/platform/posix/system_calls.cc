/*
 * Sends host calls through the system_calls table and repeats them while they fail with EINTR;
 * sys_close, sys_geteuid and an overlong sys_mkostemp template get a single try. HOST_CALLS keeps
 * the host's own functions, and system_calls is the changeable copy that is read afresh at each
 * try, so a replaced entry takes effect at once. The table has no lock of its own: change entries
 * only while no other thread is making calls.
 */
#include "platform/posix/system_calls.h"

#include <dirent.h>
#include <limits.h>
#include <sys/file.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// open and fcntl are variadic, so their addresses do not fit the table's pointer types; wrappers
// like this one fix the argument list.
int host_open_call(const char* path, int flags, mode_t mode) { return open(path, flags, mode); }
int host_stat_call(const char* path, struct stat* st) { return stat(path, st); }
int host_lstat_call(const char* path, struct stat* st) { return lstat(path, st); }
int host_fstat_call(int fd, struct stat* st) { return fstat(fd, st); }
int host_fcntl_lock(int fd, int command, struct flock* lock) { return fcntl(fd, command, lock); }
int host_fcntl_value(int fd, int command, int value) { return fcntl(fd, command, value); }
uid_t host_geteuid() { return geteuid(); }
ssize_t host_getdents64(int fd, void* buffer, size_t size) { return getdents64(fd, buffer, size); }

// Filled by position: the order must follow the fields of SYSTEM_CALLS. Neighbours such as fsync
// and fdatasync share a type, so a swap would still compile.
constexpr SYSTEM_CALLS HOST_CALLS = {
    host_open_call, ::close,     ::read,      ::write,      ::pread,          ::pwrite,
    host_fstat_call, host_stat_call, host_lstat_call, host_fcntl_lock, host_fcntl_value,
    ::fsync,        ::fdatasync, ::ftruncate, ::rename,     ::unlink,         ::mkdir,
    ::mkostemp,     ::flock,     ::fchown,    ::lchown,     ::fchmod,         ::futimens,
    host_getdents64, ::chdir,    ::getcwd,    ::realpath,   ::faccessat,      host_geteuid,
};

// Calls `call` until it reports something other than EINTR.
template <typename CALL>
auto again_on_eintr(CALL call) {
  for (;;) {
    auto result = call();
    // errno means something only after a failure, so the -1 test comes first; the cast gives -1 in
    // the call's own type, int or ssize_t.
    if (result != decltype(result)(-1) || errno != EINTR) return result;
  }
}

}  // namespace

// HOST_CALLS is a constant expression, so this table is filled before any static constructor runs
// and can be used from one.
SYSTEM_CALLS system_calls = HOST_CALLS;

void restore_system_calls() { system_calls = HOST_CALLS; }

int sys_open(const char* path, int flags, mode_t mode) {
  return again_on_eintr([&] { return system_calls.open(path, flags, mode); });
}

int sys_close(int fd) {
  const int result = system_calls.close(fd);
  return result != 0 && errno == EINTR ? 0 : result;
}

ssize_t sys_read(int fd, void* buffer, size_t size) {
  return again_on_eintr([&] { return system_calls.read(fd, buffer, size); });
}

// A short count is returned as it is; only a call that failed with EINTR is repeated, so a caller
// must loop for the rest.
ssize_t sys_write(int fd, const void* buffer, size_t size) {
  return again_on_eintr([&] { return system_calls.write(fd, buffer, size); });
}

ssize_t sys_pread(int fd, void* buffer, size_t size, off_t position) {
  return again_on_eintr([&] { return system_calls.pread(fd, buffer, size, position); });
}

ssize_t sys_pwrite(int fd, const void* buffer, size_t size, off_t position) {
  return again_on_eintr([&] { return system_calls.pwrite(fd, buffer, size, position); });
}

int sys_fstat(int fd, struct stat* st) {
  return again_on_eintr([&] { return system_calls.fstat(fd, st); });
}

int sys_stat(const char* path, struct stat* st) {
  return again_on_eintr([&] { return system_calls.stat(path, st); });
}

int sys_lstat(const char* path, struct stat* st) {
  return again_on_eintr([&] { return system_calls.lstat(path, st); });
}

// For F_OFD_GETLK, lock is both question and answer: the kernel overwrites it with a conflicting
// lock, or sets l_type to F_UNLCK when there is none.
int sys_lock(int fd, int command, struct flock* lock) {
  return again_on_eintr([&] { return system_calls.fcntl_lock(fd, command, lock); });
}

int sys_fcntl(int fd, int command, int value) {
  return again_on_eintr([&] { return system_calls.fcntl_value(fd, command, value); });
}

int sys_fsync(int fd) {
  return again_on_eintr([&] { return system_calls.fsync(fd); });
}

int sys_fdatasync(int fd) {
  return again_on_eintr([&] { return system_calls.fdatasync(fd); });
}

int sys_ftruncate(int fd, off_t length) {
  return again_on_eintr([&] { return system_calls.ftruncate(fd, length); });
}

int sys_rename(const char* from, const char* to) {
  return again_on_eintr([&] { return system_calls.rename(from, to); });
}

int sys_unlink(const char* path) {
  return again_on_eintr([&] { return system_calls.unlink(path); });
}

int sys_mkdir(const char* path, mode_t mode) {
  return again_on_eintr([&] { return system_calls.mkdir(path, mode); });
}

int sys_mkostemp(char* path_template, int flags) {
  // A failed try may leave the X's filled in; each try starts from the template.
  char kept[PATH_MAX];
  const size_t length = strnlen(path_template, sizeof kept);
  // With a PATH_MAX of 4096, 4095 characters and their terminating null just fit; a longer
  // template cannot be kept and gets one try.
  if (length >= sizeof kept) return system_calls.mkostemp(path_template, flags);
  memcpy(kept, path_template, length + 1);
  return again_on_eintr([&] {
    memcpy(path_template, kept, length + 1);
    return system_calls.mkostemp(path_template, flags);
  });
}

// With LOCK_NB, a conflicting lock gives EWOULDBLOCK at once; without it, the retry goes on
// waiting through signals.
int sys_flock(int fd, int operation) {
  return again_on_eintr([&] { return system_calls.flock(fd, operation); });
}

int sys_fchown(int fd, uid_t owner, gid_t group) {
  return again_on_eintr([&] { return system_calls.fchown(fd, owner, group); });
}

int sys_lchown(const char* path, uid_t owner, gid_t group) {
  return again_on_eintr([&] { return system_calls.lchown(path, owner, group); });
}

int sys_fchmod(int fd, mode_t mode) {
  return again_on_eintr([&] { return system_calls.fchmod(fd, mode); });
}

int sys_futimens(int fd, const struct timespec times[2]) {
  return again_on_eintr([&] { return system_calls.futimens(fd, times); });
}

ssize_t sys_getdents64(int fd, void* buffer, size_t size) {
  return again_on_eintr([&] { return system_calls.getdents64(fd, buffer, size); });
}

int sys_chdir(const char* path) {
  return again_on_eintr([&] { return system_calls.chdir(path); });
}

// Failure is a null pointer here, not -1, so again_on_eintr does not fit and the loop is written
// out.
char* sys_getcwd(char* buffer, size_t size) {
  for (;;) {
    char* result = system_calls.getcwd(buffer, size);
    if (result != nullptr || errno != EINTR) return result;
  }
}

// If resolved is null, the host's realpath allocates the result and the caller must free it.
char* sys_realpath(const char* path, char* resolved) {
  for (;;) {
    char* result = system_calls.realpath(path, resolved);
    if (result != nullptr || errno != EINTR) return result;
  }
}

int sys_faccessat(int dir_fd, const char* path, int mode, int flags) {
  return again_on_eintr([&] { return system_calls.faccessat(dir_fd, path, mode, flags); });
}

// geteuid cannot fail, so there is nothing to repeat.
uid_t sys_geteuid() { return system_calls.geteuid(); }
