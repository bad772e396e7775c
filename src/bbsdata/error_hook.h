// The one path for fatal data-file errors.
#pragma once

using ERROR_HOOK = void (*)(const char* format, ...);

// Holds fatal_error from program start; nothing changes it.
extern ERROR_HOOK error_hook;

// Formats the message into 1024 bytes, writes it to the console at the cursor
// (no newline added) and ends the program with exit code 1.
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
