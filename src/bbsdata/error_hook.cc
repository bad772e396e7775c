#include "bbsdata/error_hook.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "platform/error_line.h"
#include "platform/fitted_text.h"
#include "platform/host.h"
#include "platform/path_cause.h"

// Constant-initialised, so it holds fatal_error before any code runs.
constinit ERROR_HOOK error_hook = fatal_error;

namespace {

constinit char cause[512] = "";
constinit char advice[256] = "";
constinit const char* standing_advice = nullptr;

constinit int held_count = 0;
constinit char held_message[1024] = "";
constinit char held_cause[sizeof cause] = "";
constinit char held_advice[sizeof advice] = "";
constinit bool look_ended = false;
constinit bool held_ended = false;

// The screen's words as one line: line ends dropped, and the blanks, colon
// or exclamation mark they end with taken off before the cause is added.
void one_line(const char* words, char* out, size_t out_size) {
  size_t at = 0;
  for (const char* p = words; *p != '\0' && at + 1 < out_size; ++p)
    if (*p != '\n' && *p != '\r') out[at++] = *p;
  while (at > 0 && (out[at - 1] == ' ' || out[at - 1] == ':' || out[at - 1] == '!')) --at;
  out[at] = '\0';
}

void write_cause_line(const char* words, const char* outcome) {
  char head[1024];
  one_line(words, head, sizeof head);
  const char* done = outcome != nullptr ? outcome : "";
  const char* extra = standing_advice != nullptr ? standing_advice : "";
  error_line("%s%s%s%s%s%s%s%s%s", head, cause[0] ? ": " : "", cause, advice[0] ? "; " : "",
             advice, done[0] ? "; " : "", done, extra[0] ? "; " : "", extra);
}

void hold_error(const char* format, ...) PRINTF_FORMAT(1, 2);
void hold_error(const char* format, ...) {
  held_ended = true;
  if (held_count++ == 0) {
    held_message[0] = '\0';
    if (format != nullptr) {
      va_list args;
      va_start(args, format);
      vsnprintf(held_message, sizeof held_message, format, args);
      va_end(args);
    }
    std::memcpy(held_cause, cause, sizeof held_cause);
    std::memcpy(held_advice, advice, sizeof held_advice);
  }
  forget_cause();
}

// As the console writes it when it fits the rest of the row; a longer one
// (a long path in it) is broken between words from the cursor down, never
// through a word at the right edge.
void show_at_cursor(const char* text) {
  const SCREEN& screen = console_screen();
  size_t length = strlen(text);
  while (length > 0 && text[length - 1] == '\n') --length;
  const bool one_row = memchr(text, '\n', length) == nullptr && memchr(text, '\r', length) == nullptr;
  if (one_row && length <= size_t(SCREEN_COLUMNS - screen.column + 1)) {
    con_write(text);
    return;
  }
  // Too near the right edge for words: from the start of the next row.
  constexpr int NARROW = 20;
  const bool narrow = SCREEN_COLUMNS - screen.column + 1 < NARROW && screen.row < SCREEN_ROWS;
  const int column = narrow ? 1 : screen.column, row = narrow ? screen.row + 1 : screen.row;
  con_write_fitted(column, row, SCREEN_ROWS - row + 1, text);
}

}  // namespace

void note_cause(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(cause, sizeof cause, format, args);
  va_end(args);
}

void note_path_cause(const char* dos_path, int error) {
  explain_dos_path(dos_path, error, cause, sizeof cause);
}

void note_advice(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(advice, sizeof advice, format, args);
  va_end(args);
}

void forget_cause() {
  cause[0] = '\0';
  advice[0] = '\0';
}

const char* noted_cause() { return cause; }
const char* noted_advice() { return advice; }

void begin_look_step() { look_ended = false; }
void end_look_step() { look_ended = true; }
bool look_step_ended() { return look_ended; }
bool step_ended() { return look_ended || held_ended; }

void set_standing_advice(const char* text) { standing_advice = text; }

const char* standing_advice_text() { return standing_advice; }

void hold_fatal_errors() {
  held_count = 0;
  held_ended = false;
  error_hook = hold_error;
}

void begin_held_step() { held_ended = false; }

void stop_holding_fatal_errors() {
  if (error_hook == hold_error) error_hook = fatal_error;
  held_ended = false;
}

int held_error_count() { return held_count; }

void end_held_error(const char* outcome) {
  stop_holding_fatal_errors();
  std::memcpy(cause, held_cause, sizeof cause);
  std::memcpy(advice, held_advice, sizeof advice);
  show_at_cursor(held_message);
  write_cause_line(held_message, outcome);
  forget_cause();
  program_exit(EXIT_NOT_DONE);
}

void fatal_error(const char* format, ...) {
  constexpr size_t size = 1024;
  // Out of memory must not hide the message that explains the end.
  static char fallback[size];
  char* buffer = static_cast<char*>(malloc(size));
  if (buffer == nullptr) buffer = fallback;
  buffer[0] = '\0';
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, size, format, args);  // a longer message is cut
    va_end(args);
  }
  show_at_cursor(buffer);
  write_cause_line(buffer, nullptr);
  forget_cause();
  if (buffer != fallback) free(buffer);
  program_exit(EXIT_NOT_DONE);
}
