// Clock, environment and exit, as the rest of the program sees them.
#include "platform/host.h"

#include <time.h>

#include <cstdlib>

// Falls back to UTC when the local conversion fails; if both fail, the result keeps its zeros, so
// month 0 marks a time that could not be read.
LOCAL_TIME local_time_now() {
  time_t now = time(nullptr);
  tm fields{};
  LOCAL_TIME result;
  if (localtime_r(&now, &fields) == nullptr && gmtime_r(&now, &fields) == nullptr) return result;
  // tm counts years from 1900 and months from 0: 96 and 0 become 1996 and 1.
  result.year = fields.tm_year + 1900;
  result.month = fields.tm_mon + 1;
  result.day = fields.tm_mday;
  result.hour = fields.tm_hour;
  result.minute = fields.tm_min;
  result.second = fields.tm_sec;
  return result;
}

const char* env_text(const char* name) { return name == nullptr ? nullptr : getenv(name); }

// The exit handlers do the rest: the console writes or leaves its screen,
// the data files are closed.
void program_exit(int code) { std::exit(code); }
