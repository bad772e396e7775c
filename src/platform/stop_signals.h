// The signals that stop a run from outside: SIGTERM (systemd's stop, a
// shutdown), SIGINT (Ctrl-C) and SIGHUP (the terminal gone).
//
// A first signal is only recorded; the run acts on it where it can stop
// cleanly. Outside held stretches that is the next stop point (every pause
// and every lock or open retry wait is one, and the run adds its own between
// steps), which ends the program through the stop action. While stops are
// held (the pass over the users) nothing acts on its own: the holder polls
// stop_signal() where it can stop. A second signal ends the program at once,
// as the signal's own action (on a terminal, the console's handler gives
// the terminal its colours back first).
#pragma once

// Installs the handlers; SIGPIPE is ignored, so a reader that went away
// makes writes fail with EPIPE instead of ending the run. A signal the
// program was started ignoring (nohup) stays ignored. Call it after
// console_start: the console's own handlers are what a second signal runs.
void stop_signals_start();

// The signal that asked for a stop, or 0.
int stop_signal();
// "SIGTERM", "SIGINT", "SIGHUP", or "a signal".
const char* stop_signal_name(int signal_number);

// While held, a stop point does nothing.
void hold_stops(bool held);

// Where the program may end: when a stop was asked, none is held and the
// program is not ending already, runs the stop action.
void stop_point();

// What a stop point does with the signal; it must end the program. Without
// one, the program ends with 128 + the signal's number.
using STOP_ACTION = void (*)(int signal_number);
void set_stop_action(STOP_ACTION action);
