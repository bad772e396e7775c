// What POSIX guarantees here: a handler installed with sigaction stays
// installed (no reset to SIG_DFL on delivery), and storing to a volatile
// sig_atomic_t is the one write a handler may make that the main flow is sure
// to see whole. sa_mask holds back every other stop signal while the handler
// runs, so two that arrive together are still taken one after the other and
// the first recorded is the one acted on. What it does not guarantee: that
// two signals of one kind sent in quick succession are both delivered (a
// pending signal is not queued twice), so the count of further signals may
// be short; nothing depends on it.
//
// SA_RESTART makes reads and writes that a signal interrupts go on; a sleep
// (nanosleep) is never restarted, so a wait ends at the signal and reaches its
// stop point at once.
#include "platform/stop_signals.h"

#include <signal.h>

namespace {

constexpr int STOP_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM};

constinit volatile sig_atomic_t requested = 0;
constinit volatile sig_atomic_t further = 0;

void on_stop_signal(int signal_number) {
  if (requested == 0) {
    requested = signal_number;
    return;
  }
  // The finish is already under way: counted, and nothing else.
  if (further < 1000000) further = further + 1;
}

}  // namespace

void stop_signals_start() {
  signal(SIGPIPE, SIG_IGN);
  struct sigaction ours = {};
  ours.sa_handler = on_stop_signal;
  sigemptyset(&ours.sa_mask);
  for (int signal_number : STOP_SIGNALS) sigaddset(&ours.sa_mask, signal_number);
  ours.sa_flags = SA_RESTART;
  for (int signal_number : STOP_SIGNALS) {
    struct sigaction old = {};
    if (sigaction(signal_number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    sigaction(signal_number, &ours, nullptr);
  }
}

int stop_signal() { return requested; }

int further_stop_signals() { return further; }

const char* stop_signal_name(int signal_number) {
  switch (signal_number) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    case SIGALRM: return "SIGALRM";
    default: return "a signal";
  }
}
