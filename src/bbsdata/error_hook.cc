#include "bbsdata/error_hook.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/host.h"

// Constant-initialised, so it holds fatal_error before any code runs.
constinit ERROR_HOOK error_hook = fatal_error;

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
  con_write(buffer);
  if (buffer != fallback) free(buffer);
  program_exit(EXIT_NOT_DONE);
}
