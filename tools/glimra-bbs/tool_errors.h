// How glimra-bbs fails: one line on standard error and exit code 2, whether
// the fault is in the command line, the BBS's files or the host.
#pragma once

constexpr int TOOL_FAILED = 2;

// Prints "glimra-bbs: " and the message, then a line end; returns TOOL_FAILED.
int tool_fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Installs the data layer's error hook: a fatal data-file error becomes one
// line on standard error (with the note below, when set) and exit code 2.
void install_tool_error_hook();

// Added to a fatal data-file error, e.g. that a sample BBS is left incomplete.
void set_failure_note(const char* note);
