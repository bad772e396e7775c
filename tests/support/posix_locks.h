// POSIX record locks taken by other processes, as wineserver takes them for a
// Windows program's LockFile (smbd takes OFD locks, which conflict alike).
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <string>

// Opens a host file on a descriptor of its own, left open, and asks F_SETLK
// for [start, start + length): 0, or its errno; -1 when the file does not open.
int take_posix_lock(const std::string& host_path, off_t start, off_t length, short type);

// What take_posix_lock gets in a child process: 0, or the errno; 100 when the
// file does not open, -1 when the child did not exit.
int try_posix_lock(const std::string& host_path, off_t start, off_t length, short type);

// A child holding a POSIX lock on [start, start + length) of a host file for
// hold_ms milliseconds (negative: until stopped). `pid` stays -1 when the lock
// could not be taken.
struct LOCK_HOLDER {
  pid_t pid = -1;

  bool start(const std::string& host_path, off_t start, off_t length, int hold_ms,
             short type = F_WRLCK);
  // Whether a child could take a POSIX lock on the region now.
  static bool region_free(const std::string& host_path, off_t start, off_t length,
                          short type = F_WRLCK);
  void stop();  // kills the child
  void wait();  // until its time is up
  ~LOCK_HOLDER() { stop(); }
};
