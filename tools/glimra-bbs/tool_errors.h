// How glimra-bbs fails: one line on standard error, and the exit codes of
// glimra itself: EXIT_NOT_DONE when the BBS's files or the host refused,
// EXIT_USAGE (from main) when the command line was not understood.
#pragma once

#include "platform/exit_codes.h"
#include "platform/printf_format.h"

constexpr int TOOL_FAILED = EXIT_NOT_DONE;

// Prints "glimra-bbs: " and the message, then a line end; returns TOOL_FAILED.
int tool_fail(const char* format, ...) PRINTF_FORMAT(1, 2);

// Installs the data layer's error hook: a fatal data-file error becomes one
// line on standard error (with the note below, when set) and TOOL_FAILED.
void install_tool_error_hook();

// Added to a fatal data-file error, e.g. that a sample BBS is left incomplete.
void set_failure_note(const char* note);
