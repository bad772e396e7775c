/*
 * Decides when a recorded stop signal ends the program: stop_point checks the conditions, and
 * stop_now runs the action and then exits.
 */
#include "platform/stop_signals.h"

#include "platform/error_line.h"
#include "platform/program_end.h"

namespace {

constinit bool held = false;
constinit bool acting = false;
constinit STOP_ACTION action = nullptr;

}  // namespace

// A plain flag, not a count: one release ends the hold however often it was set.
void hold_stops(bool hold) { held = hold; }

void set_stop_action(STOP_ACTION stop_action) { action = stop_action; }

bool stop_cuts_waits() { return stop_signal() != 0; }

void stop_now() {
  const int signal_number = stop_signal();
  // Set before the action runs, so a stop point reached inside it returns instead of starting it
  // again.
  acting = true;
  if (action != nullptr) action(signal_number);
  program_exit(128 + signal_number);
}

void stop_point() {
  const int signal_number = stop_signal();
  if (signal_number == 0 || held || acting || program_ending()) return;
  stop_now();
}

void say_further_stops() {
  const int further = further_stop_signals();
  if (further == 0) return;
  error_line("%d more stop signal%s came while the run was finishing; %s nothing",
             further, further == 1 ? "" : "s", further == 1 ? "it changed" : "they changed");
}
