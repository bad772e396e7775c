#include "platform/error_line.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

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
    ssize_t n = write(fd, text, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EPIPE) return true;
    if (n <= 0) return false;
    text += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void set_error_line_program(const char* name) { program = name; }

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
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    const size_t length = held_length.load();
    const bool room = length + at <= sizeof held;
    if (room) {
      memcpy(held + length, line, at);
      held_length.store(length + at);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (room) return;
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
