// The signals that stop a run from outside: SIGTERM (systemd's stop, a
// shutdown), SIGINT (Ctrl-C), SIGHUP (the terminal gone), SIGQUIT (Ctrl-\)
// and SIGALRM (a timeout's alarm). Only SIGKILL ends the run where it stands.
//
// The first signal is recorded; the run acts on it where it can stop
// cleanly. Outside held stretches that is the next stop point (every pause
// and every lock or open retry wait is one, and the run adds its own between
// steps), which ends the program through the stop action. While stops are
// held (one user's raise and message) nothing acts on its own: the holder
// finishes, or fails and undoes, what it has in hand, and then stops at its
// next point, or at once through stop_now where it cannot go on. From the
// stop on, no wait for a lock or an
// open sleeps: the wait in progress ends at once as a refusal, and each
// later one is tried once (stop_cuts_waits), so the finish never waits on
// another program. Further signals change nothing; they are counted.
#pragma once

// How long the finish after a stop is given: it makes no wait of its own, so
// what it takes is the writes and syncs of the user in hand, his put-back,
// both reports and GLIMRA.DAT. The service unit's TimeoutStopSec is this.
inline constexpr int STOP_FINISH_SECONDS = 60;

// Installs the handlers; SIGPIPE is ignored, so a reader that went away
// makes writes fail with EPIPE instead of ending the run. A signal the
// program was started ignoring (nohup) stays ignored. Call it after
// console_start: ours take the place of the console's on these signals.
void stop_signals_start();

// The signal that asked for a stop, or 0.
int stop_signal();
// The stop signals that came after the first one.
int further_stop_signals();
// "SIGTERM", "SIGINT", "SIGHUP", "SIGQUIT", "SIGALRM", or "a signal".
const char* stop_signal_name(int signal_number);

// While held, a stop point does nothing.
void hold_stops(bool held);

// Where the program may end: when a stop was asked, none is held and the
// program is not ending already, runs the stop action.
void stop_point();
// A holder that has finished with what it had in hand: runs the stop action
// now, held or not (the program must not be ending already).
[[noreturn]] void stop_now();

// A line on standard error when further stop signals came (none: nothing),
// for the stop action to say before it ends the program.
void say_further_stops();

// Whether a wait for another program's lock must end now: a stop was asked.
bool stop_cuts_waits();

// What a stop point does with the signal; it must end the program. Without
// one, the program ends with 128 + the signal's number.
using STOP_ACTION = void (*)(int signal_number);
void set_stop_action(STOP_ACTION action);
