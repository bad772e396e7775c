#include "tool_errors.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bbsdata/error_hook.h"
#include "platform/host.h"

namespace {

char failure_note[256];

// The message without its line ends, so the failure stays one line.
void print_line(const char* text) {
  std::fputs("glimra-bbs: ", stderr);
  for (const char* p = text; *p; ++p)
    if (*p != '\n' && *p != '\r') std::fputc(*p, stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

[[noreturn]] void tool_fatal(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  if (failure_note[0] != '\0') {
    size_t used = std::strlen(message);
    std::snprintf(message + used, sizeof message - used, " (%s)", failure_note);
  }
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
