// The rest of the operating system the program needs: clock, environment,
// plain output, exit.
#pragma once

#include <cstdint>

#include "platform/program_end.h"

struct LOCAL_TIME {
  int year = 0;    // e.g. 1996
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0, minute = 0, second = 0;
};

LOCAL_TIME local_time_now();  // the host's local time
// The host's local time at a file's time (HOST_TIME's seconds since 1970,
// UTC); all zero when the host cannot say.
LOCAL_TIME local_time_at(int64_t unix_seconds);

const char* env_text(const char* name);  // null when unset

// Plain text straight to standard output, outside the
// console: for --help and the like, before the console is started. 0 when
// all of it was written, else the system's error (EPIPE: the reader is gone).
[[nodiscard]] int print_to_output(const char* text);

// Opens /dev/null on each of descriptors 0, 1 and 2 that was closed at start
// (as "glimra <&- >&- 2>&-" leaves them), so no file opened later takes one of
// their numbers and receives the screen or a message meant for them. Called
// first thing, before any file is opened.
void fill_standard_descriptors();
