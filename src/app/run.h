// The monthly run, steps 1 to 23, in their one order. Never returns: every
// run ends through returning_exit, a direct exit or fatal_error, with a code
// of platform/exit_codes.h.
#pragma once

[[noreturn]] void run_monthly();
