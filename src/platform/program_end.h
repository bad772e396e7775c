// How the program ends: every end, orderly or fatal, goes through
// program_exit, so the steps that must come last come in one order.
#pragma once

#include "platform/exit_codes.h"

// A step of the program's end (reports flushed, a file put back). Steps run
// in program_exit, the last registered first, before the final screen is
// written, so what they show or say is still seen and counted.
using END_STEP = void (*)();
void at_program_end(END_STEP step);

// The end steps, then the console's last output (the screen snapshot or the
// terminal left usable), then exit. A code of EXIT_DONE becomes
// EXIT_NOT_DONE when that output or a line on standard error could not be
// written: a run whose report nobody can read has not gone through. A reader
// that has gone away (a closed pipe) is not counted: its owner chose not to
// read.
[[noreturn]] void program_exit(int code);

// Whether program_exit has begun: nothing may start the end a second time.
bool program_ending();
