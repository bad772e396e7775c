// The one path for fatal data-file errors.
#pragma once

#include "platform/printf_format.h"

// The format attributes let the compiler check every call made through the
// hook as it checks printf's: GCC reads the one on the type, Clang the one on
// the variable.
typedef void ERROR_HOOK_FUNCTION(const char* format, ...) PRINTF_FORMAT(1, 2);
using ERROR_HOOK = ERROR_HOOK_FUNCTION*;

// Holds fatal_error from program start. glimra --check alone puts another in,
// which lists the message, ends the look's step (below) and returns.
extern ERROR_HOOK error_hook PRINTF_FORMAT(1, 2);

// glimra --check: where the run would have ended, the look's step ends. After
// end_look_step, until the look begins its next step, the data-file layer
// opens nothing (an open finds the file missing), moves and locks nothing,
// and the look's hook lists nothing more: whatever the failing caller does
// after the hook returns touches no file and lists no error that only
// followed from the first. The look reads what the step left only when the
// step did not end. Never ended in the run.
void begin_look_step();
void end_look_step();
[[nodiscard]] bool look_step_ended();
// Whether the data-file layer is to do nothing now: the look's step has
// ended, or an error held (below) has ended the held step.
[[nodiscard]] bool step_ended();

// Formats the message into 1024 bytes, writes it to the console at the cursor
// (no newline added), writes it with its noted cause and advice as one line on
// standard error, and ends the program with exit code 1.
[[noreturn]] void fatal_error(const char* format, ...) PRINTF_FORMAT(1, 2);

// What the standard-error line of the next fatal error adds to the screen's
// words. The failing step notes it just before it calls error_hook; the
// error takes it (and the advice) and forgets it.
void note_cause(const char* format, ...) PRINTF_FORMAT(1, 2);
// The cause of a failed host call on a DOS path: its host path, the reason of
// that call's errno, the component at fault (0: the path as it is now).
void note_path_cause(const char* dos_path, int error);
// What to do about the next fatal error, when the failing step knows.
void note_advice(const char* format, ...) PRINTF_FORMAT(1, 2);
void forget_cause();
// The noted cause and advice ("" when none), for an error hook of its own.
const char* noted_cause();
const char* noted_advice();

// A fatal error held back, so that the caller can undo what it began before
// the run ends (the pass puts a raised user back when his message could not
// be posted). While held, error_hook keeps the first message with its cause
// and advice, and returns. Each held error also ends the held step, as a
// fatal error while looking ends the look's: from then on, until the holder
// begins a new step, the data-file layer opens, moves and locks nothing, so
// no later transfer of the failed step (nor a write from a buffer its read
// did not fill) reaches a file, whatever its caller does next. The caller
// then ends the run with end_held_error. Not while looking only.
void hold_fatal_errors();
// A new step under the same hold, for the undo of what the failed one began:
// the layer works again; what was held stays held, and the next error held
// ends this step too.
void begin_held_step();
// Back to fatal_error, with the data-file layer working again (the end steps
// close files); what was held stays held.
void stop_holding_fatal_errors();
// How many errors came while held (the first is the one kept).
int held_error_count();
// Writes the held message to the console and its line to standard error,
// with `outcome` (what the caller did about it; null: nothing) before the
// standing advice, and ends the program with exit code 1.
[[noreturn]] void end_held_error(const char* outcome);

// Added to the line of every fatal error from now on, by the part of the
// program that knows what a failure leaves behind (null: nothing).
void set_standing_advice(const char* text);
const char* standing_advice_text();
