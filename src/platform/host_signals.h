// The host's signals as the console and the cause lines need them; the stop
// signals a run acts on are stop_signals.h.
#pragma once

using SIGNAL_HANDLER = void (*)(int signal_number);

// Puts `handler` on every signal that ends the program outright (an
// interrupt, a hang-up, a kill, a quit, an alarm), one at a time; a signal
// the program was started ignoring (nohup) stays ignored.
void leave_on_ending_signals(SIGNAL_HANDLER handler);
// From inside such a handler: the signal's own end, which comes as soon as
// the handler returns (the signal is held back until then).
void die_of_signal(int signal_number);
// Runs `work` with every signal held back, so no handler sees it half done.
void with_signals_blocked(void (*work)(void* context), void* context);
