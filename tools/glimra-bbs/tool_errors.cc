#include "tool_errors.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bbsdata/error_hook.h"
#include "platform/host.h"
#include "platform/linux_text.h"

namespace {

char failure_note[256];

// The message without its line ends, so the failure stays one line; DOS
// paths (CP437) and host paths (UTF-8) both shown as the locale allows.
void print_line(const char* text) {
  char one_line[1024];
  size_t n = 0;
  for (const char* p = text; *p && n + 1 < sizeof one_line; ++p)
    if (*p != '\n' && *p != '\r') one_line[n++] = *p;
  one_line[n] = '\0';
  char shown[sizeof one_line * 3];
  linux_text(one_line, shown, sizeof shown);
  std::fputs("glimra-bbs: ", stderr);
  std::fputs(shown, stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

[[noreturn]] void tool_fatal(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  // The cause the failing step noted: host path and reason.
  if (noted_cause()[0] != '\0') {
    size_t used = std::strlen(message);
    while (used > 0 && (message[used - 1] == '\n' || message[used - 1] == ' ')) --used;
    std::snprintf(message + used, sizeof message - used, ": %s", noted_cause());
  }
  if (failure_note[0] != '\0') {
    size_t used = std::strlen(message);
    std::snprintf(message + used, sizeof message - used, " (%s)", failure_note);
  }
  forget_cause();
  print_line(message);
  program_exit(TOOL_FAILED);
}

}  // namespace

int tool_fail(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  print_line(message);
  return TOOL_FAILED;
}

void install_tool_error_hook() { error_hook = tool_fatal; }

void set_failure_note(const char* note) {
  std::snprintf(failure_note, sizeof failure_note, "%s", note ? note : "");
}
