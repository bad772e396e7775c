/*
 * Writes to a stream, a POSIX file descriptor, and answers questions about it; stream_write may
 * take fewer bytes than asked.
 */
#include "platform/host_streams.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/system_calls.h"

int64_t stream_write(int stream, const void* bytes, size_t size) { return sys_write(stream, bytes, size); }

bool stream_wait_writable(int stream, int milliseconds) {
  pollfd ready = {stream, POLLOUT, 0};
  // An error or hang-up also makes poll return 1; a timeout gives 0 and an interrupting signal -1,
  // both false here.
  return poll(&ready, 1, milliseconds) > 0;
}

bool stream_is_terminal(int stream) { return isatty(stream) == 1; }

bool stream_window(int stream, int& columns, int& rows) {
  struct winsize size = {};
  if (ioctl(stream, TIOCGWINSZ, &size) != 0) return false;
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

bool streams_same_file(int a, int b) {
  struct stat first, second;
  // An inode number is unique only within its device, so both must match.
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// A POSIX terminal is what TERM and its terminfo entry say it is.
bool stream_draws_ansi(int) { return false; }
