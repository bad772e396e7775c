/*
 * Waits on the stop event with a timeout, so signalling it ends a sleep early and leaves the
 * unslept time in the argument.
 */
#include "platform/host_clock.h"

#include <windows.h>

#include "platform/win32/stop_event.h"

SLEEP host_sleep(int64_t& nanoseconds) {
  if (nanoseconds <= 0) return SLEEP::done;
  const ULONGLONG start = GetTickCount64();
  // Rounds up, so 1 ns waits 1 ms rather than 0.
  const int64_t milliseconds = (nanoseconds + 999999) / 1000000;
  const DWORD wait = milliseconds > 0x7FFFFFFF ? 0x7FFFFFFF : DWORD(milliseconds);
  if (WaitForSingleObject(stop_event(), wait) == WAIT_OBJECT_0) {
    const int64_t slept = int64_t(GetTickCount64() - start) * 1000000;
    nanoseconds = slept >= nanoseconds ? 0 : nanoseconds - slept;
    return SLEEP::interrupted;
  }
  nanoseconds = 0;
  return SLEEP::done;
}
