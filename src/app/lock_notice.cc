/*
 * Words a lock wait as one line of text and keeps it on the screen while the wait lasts.
 * show_lock_waits sets the hook; each wait reported through it is then worded by lock_wait_text
 * and shown, or the row cleared once waiting is false.
 */
#include "app/lock_notice.h"

#include <cstdio>
#include <cstring>

#include "app/screens.h"
#include "platform/screen.h"

namespace {

// "record 3 of C:\X", "C:\X" for the whole file, "bytes 10 to 19 of C:\X".
void region_text(const LOCK_WAIT& wait, const char* path, char* out, size_t out_size) {
  // Length 0 is taken first, as the next test divides by it. Position 256 with length 128 is
  // record 3; position 300 is bytes 300 to 427.
  if (wait.length == 0) {
    std::snprintf(out, out_size, "%s", path);
  } else if (wait.position % wait.length == 0) {
    std::snprintf(out, out_size, "record %lld of %s",
                  static_cast<long long>(wait.position / wait.length + 1), path);
  } else {
    std::snprintf(out, out_size, "bytes %lld to %lld of %s", static_cast<long long>(wait.position),
                  static_cast<long long>(wait.position + wait.length - 1), path);
  }
}

bool fits(const char* format, const char* region, long long seconds, char* out, size_t out_size) {
  int n = std::snprintf(out, out_size, format, region, seconds);
  // snprintf returns the length it needed, so a result equal to out_size was already cut by one.
  return n >= 0 && size_t(n) < out_size;
}

void on_lock_wait(const LOCK_WAIT& wait) {
  if (!wait.waiting) {
    clear_lock_wait();
    return;
  }
  char text[SCREEN_COLUMNS + 1];
  lock_wait_text(wait, text, sizeof text);
  show_lock_wait(text);
}

}  // namespace

void lock_wait_text(const LOCK_WAIT& wait, char* out, size_t out_size) {
  if (out == nullptr || out_size == 0) return;
  const long long seconds = static_cast<long long>(wait.waited_ms / 1000);
  char region[200];
  region_text(wait, wait.path, region, sizeof region);
  if (fits("Waiting for %s, held by another program: %lld s", region, seconds, out, out_size))
    return;
  if (fits("Waiting for %s: %lld s", region, seconds, out, out_size)) return;
  // The end of the path names the file: keep it, drop whole directories
  // from the start.
  const char* path = wait.path;
  const size_t length = std::strlen(path);
  // C:\TRIBBS\MWORK\USERS.DAT is tried as ...\TRIBBS\MWORK\USERS.DAT, then ...\MWORK\USERS.DAT,
  // then ...\USERS.DAT.
  for (size_t cut = 1; cut < length; ++cut) {
    if (path[cut] != '\\' && path[cut] != '/') continue;
    char shortened[100];
    std::snprintf(shortened, sizeof shortened, "...%s", path + cut);
    region_text(wait, shortened, region, sizeof region);
    if (fits("Waiting for %s: %lld s", region, seconds, out, out_size)) return;
  }
  std::snprintf(out, out_size, "Waiting for a record held by another program: %lld s", seconds);
}

void show_lock_waits() { lock_wait_hook = on_lock_wait; }
