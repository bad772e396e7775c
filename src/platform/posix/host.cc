// Clock, environment and exit, as the rest of the program sees them.
#include "platform/host.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdlib>

#include "platform/posix/system_calls.h"

LOCAL_TIME local_time_now() {
  time_t now = time(nullptr);
  tm fields{};
  LOCAL_TIME result;
  // UTC stands in when the local conversion fails; if both fail, the caller gets LOCAL_TIME as its
  // default construction leaves it.
  if (localtime_r(&now, &fields) == nullptr && gmtime_r(&now, &fields) == nullptr) return result;
  result.year = fields.tm_year + 1900;
  result.month = fields.tm_mon + 1;
  result.day = fields.tm_mday;
  result.hour = fields.tm_hour;
  result.minute = fields.tm_min;
  result.second = fields.tm_sec;
  return result;
}

LOCAL_TIME local_time_at(int64_t unix_seconds) {
  const time_t at = static_cast<time_t>(unix_seconds);
  tm fields{};
  LOCAL_TIME result;
  // Unlike local_time_now(), this has no UTC fallback: a time that cannot be converted gives the
  // default LOCAL_TIME.
  if (localtime_r(&at, &fields) == nullptr) return result;
  result.year = fields.tm_year + 1900;
  result.month = fields.tm_mon + 1;
  result.day = fields.tm_mday;
  result.hour = fields.tm_hour;
  result.minute = fields.tm_min;
  result.second = fields.tm_sec;
  return result;
}

const char* env_text(const char* name) { return name == nullptr ? nullptr : getenv(name); }

// Returns 0 or an errno value. A short write only moves text forward, so 10 bytes taken as 4 and
// then 6 need two passes; null text counts as empty.
static int write_all(int fd, const char* text) {
  size_t left = text == nullptr ? 0 : strlen(text);
  while (left > 0) {
    ssize_t n = sys_write(fd, text, left);
    if (n < 0) return errno;
    // A write of zero bytes sets no errno, and trying again could loop forever.
    if (n == 0) return EIO;
    text += n;
    left -= static_cast<size_t>(n);
  }
  return 0;
}

int print_to_output(const char* text) { return write_all(1, text); }

void fill_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (sys_fcntl(fd, F_GETFD, 0) != -1 || errno != EBADF) continue;
    // open() takes the lowest free number, which is this one.
    int opened = sys_open("/dev/null", O_RDWR | O_NOCTTY);
    // Any other number is surplus and would stay open for nothing.
    if (opened >= 0 && opened != fd) sys_close(opened);
  }
}
