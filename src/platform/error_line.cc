#include "platform/error_line.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/host_signals.h"
#include "platform/host_streams.h"
#include "platform/linux_text.h"

namespace {

constinit bool lost = false;
constinit const char* program = "glimra";
// Lines kept back while the console draws on the terminal they would land on.
// Constant-initialised: the console may start before any constructor runs.
constinit bool holding = false;
constinit char held[16 * 1024] = {};
// What a signal handler may write: the length is published after the bytes
// and taken (exchanged with 0) by whoever writes them.
constinit std::atomic<size_t> held_length{0};
static_assert(std::atomic<size_t>::is_always_lock_free);

// A reader that has gone away (EPIPE) chose not to read: not a loss.
bool write_whole(int fd, const char* text, size_t left) {
  while (left > 0) {
    const int64_t n = stream_write(fd, text, left);
    if (n < 0 && errno == EPIPE) return true;
    if (n <= 0) return false;
    text += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

struct KEEP {
  const char* line;
  size_t length;
  bool room;
};

void keep_line(void* context) {
  KEEP& keep = *static_cast<KEEP*>(context);
  const size_t length = held_length.load();
  keep.room = length + keep.length <= sizeof held;
  if (keep.room) {
    memcpy(held + length, keep.line, keep.length);
    held_length.store(length + keep.length);
  }
}

}  // namespace

bool error_line_lost() { return lost; }

void error_line(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) text[0] = '\0';
  // Each byte takes at most 3 bytes on Linux; the name, ": " and the line end.
  char line[sizeof text * 3 + 80];
  size_t at = 0;
  for (const char* p = program; *p != '\0' && at < 64; ++p) line[at++] = *p;
  line[at++] = ':';
  line[at++] = ' ';
  at += linux_text(text, line + at, sizeof line - at - 1);
  line[at++] = '\n';
  if (holding) {
    // Blocked while the kept lines grow, so a handler never sees half a line.
    KEEP keep = {line, at, false};
    with_signals_blocked(keep_line, &keep);
    if (keep.room) return;
    release_error_lines();
    holding = true;
  }
  if (!write_whole(2, line, at)) lost = true;
}

void hold_error_lines() { holding = true; }

void release_error_lines() {
  holding = false;
  const size_t length = held_length.exchange(0);
  if (length > 0 && !write_whole(2, held, length)) lost = true;
}

void write_held_error_lines_now() {
  const size_t length = held_length.exchange(0);
  if (length > 0) (void)write_whole(2, held, length);
}
