// The one path for fatal data-file errors.
#pragma once

// The format attributes let the compiler check every call made through the
// hook as it checks printf's: GCC reads the one on the type, Clang the one on
// the variable.
typedef void ERROR_HOOK_FUNCTION(const char* format, ...) __attribute__((format(printf, 1, 2)));
using ERROR_HOOK = ERROR_HOOK_FUNCTION*;

// Holds fatal_error from program start; nothing changes it.
extern ERROR_HOOK error_hook __attribute__((format(printf, 1, 2)));

// Formats the message into 1024 bytes, writes it to the console at the cursor
// (no newline added) and ends the program with exit code 1.
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
