#include "platform/stop_signals.h"

#include <signal.h>

namespace {

constexpr int STOP_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

constinit volatile sig_atomic_t requested = 0;
struct sigaction previous[NSIG];

void on_stop_signal(int signal_number) {
  if (requested == 0) {
    requested = signal_number;
    return;
  }
  // The second: the signal's own end, now. It is blocked while this handler
  // runs, so it is delivered, to the handler that was there before ours, as
  // soon as this one returns.
  if (signal_number > 0 && signal_number < NSIG) sigaction(signal_number, &previous[signal_number], nullptr);
  raise(signal_number);
}

}  // namespace

void stop_signals_start() {
  signal(SIGPIPE, SIG_IGN);
  for (int signal_number : STOP_SIGNALS) {
    struct sigaction old = {};
    if (sigaction(signal_number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    previous[signal_number] = old;
    struct sigaction ours = {};
    ours.sa_handler = on_stop_signal;
    sigemptyset(&ours.sa_mask);
    // Calls that a signal interrupts go on; the waits are stop points.
    ours.sa_flags = SA_RESTART;
    sigaction(signal_number, &ours, nullptr);
  }
}

int stop_signal() { return requested; }

const char* stop_signal_name(int signal_number) {
  switch (signal_number) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}
