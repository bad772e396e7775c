// The host's system calls, as the platform makes them: every call of the
// file-system code goes through one table (system_calls), in the manner of
// SQLite's os_unix.c, so that
//   - an interrupted call (EINTR) is made again here, for every caller, and
//     never reaches one: the stop signals are installed with SA_RESTART and
//     the run acts on them at its own stop points, not inside a transfer;
//   - a test can put a function of its own in place of one entry and make the
//     host fail where it wants (a full disk on the run marker's write), then
//     put the host's own back with restore_system_calls.
//
// EINTR and the calls that change something: a call that reports EINTR has
// done nothing (Linux returns EINTR from these only before the change, and a
// tracer that injects it skips the call), so calling again is safe. close is
// the exception: Linux releases the descriptor even when close says EINTR, so
// it is never called twice and EINTR counts as closed.
//
// The seam's own: nothing outside this folder includes this header (tests
// do, to replace an entry). A Windows build implements the headers of
// src/platform a second time, with the host's own means, in a folder of its
// own.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

struct SYSTEM_CALLS {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*read)(int fd, void* buffer, size_t size);
  ssize_t (*write)(int fd, const void* buffer, size_t size);
  ssize_t (*pread)(int fd, void* buffer, size_t size, off_t position);
  ssize_t (*pwrite)(int fd, const void* buffer, size_t size, off_t position);
  int (*fstat)(int fd, struct stat* st);
  int (*stat)(const char* path, struct stat* st);
  int (*lstat)(const char* path, struct stat* st);
  // fcntl with a lock (F_OFD_SETLK, F_OFD_GETLK) and with a number (F_SETFL, F_GETFD).
  int (*fcntl_lock)(int fd, int command, struct flock* lock);
  int (*fcntl_value)(int fd, int command, int value);
  int (*fsync)(int fd);
  int (*fdatasync)(int fd);
  int (*ftruncate)(int fd, off_t length);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
  int (*mkdir)(const char* path, mode_t mode);
  int (*mkostemp)(char* path_template, int flags);
  int (*flock)(int fd, int operation);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*lchown)(const char* path, uid_t owner, gid_t group);
  int (*fchmod)(int fd, mode_t mode);
  int (*futimens)(int fd, const struct timespec times[2]);
  ssize_t (*getdents64)(int fd, void* buffer, size_t size);
  int (*chdir)(const char* path);
  char* (*getcwd)(char* buffer, size_t size);
  char* (*realpath)(const char* path, char* resolved);
  int (*faccessat)(int dir_fd, const char* path, int mode, int flags);
  uid_t (*geteuid)();
};

// The entries the platform calls; the host's own unless a test replaced one.
extern SYSTEM_CALLS system_calls;
void restore_system_calls();

// The calls as the platform code makes them: through the table, EINTR made
// again. Results and errno are the host's.
int sys_open(const char* path, int flags, mode_t mode = 0);
int sys_close(int fd);  // EINTR counts as closed
ssize_t sys_read(int fd, void* buffer, size_t size);
ssize_t sys_write(int fd, const void* buffer, size_t size);
ssize_t sys_pread(int fd, void* buffer, size_t size, off_t position);
ssize_t sys_pwrite(int fd, const void* buffer, size_t size, off_t position);
int sys_fstat(int fd, struct stat* st);
int sys_stat(const char* path, struct stat* st);
int sys_lstat(const char* path, struct stat* st);
int sys_lock(int fd, int command, struct flock* lock);
int sys_fcntl(int fd, int command, int value);
int sys_fsync(int fd);
int sys_fdatasync(int fd);
int sys_ftruncate(int fd, off_t length);
int sys_rename(const char* from, const char* to);
int sys_unlink(const char* path);
int sys_mkdir(const char* path, mode_t mode);
int sys_mkostemp(char* path_template, int flags);  // the template kept for a retry
int sys_flock(int fd, int operation);
int sys_fchown(int fd, uid_t owner, gid_t group);
int sys_lchown(const char* path, uid_t owner, gid_t group);
int sys_fchmod(int fd, mode_t mode);
int sys_futimens(int fd, const struct timespec times[2]);
ssize_t sys_getdents64(int fd, void* buffer, size_t size);
int sys_chdir(const char* path);
char* sys_getcwd(char* buffer, size_t size);
char* sys_realpath(const char* path, char* resolved);
int sys_faccessat(int dir_fd, const char* path, int mode, int flags);
uid_t sys_geteuid();
