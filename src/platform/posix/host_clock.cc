/*
 * Sleeps for a nanosecond count and leaves the unslept remainder in it, so an interrupted caller
 * can simply call again.
 */
#include "platform/host_clock.h"

#include <time.h>

#include <cerrno>

SLEEP host_sleep(int64_t& nanoseconds) {
  timespec wait;
  wait.tv_sec = static_cast<time_t>(nanoseconds / 1000000000LL);
  wait.tv_nsec = static_cast<long>(nanoseconds % 1000000000LL);
  timespec left = {};
  // Any error but EINTR also ends as done.
  if (nanosleep(&wait, &left) == 0 || errno != EINTR) {
    nanoseconds = 0;
    return SLEEP::done;
  }
  nanoseconds = int64_t(left.tv_sec) * 1000000000LL + left.tv_nsec;
  return SLEEP::interrupted;
}
