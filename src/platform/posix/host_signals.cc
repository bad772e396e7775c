/*
 * Installs one handler for the ending signals, ends the process by a chosen signal, and runs work
 * with signals held back.
 */
#include "platform/host_signals.h"

#include <signal.h>

#include <initializer_list>

void leave_on_ending_signals(SIGNAL_HANDLER handler) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM}) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask);  // one of them at a time
    struct sigaction previous = {};
    // A signal that is already ignored stays ignored, as SIGHUP does under nohup.
    if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
      continue;
    sigaction(signal_number, &action, nullptr);
  }
}

void die_of_signal(int signal_number) {
  // The default action must come back first, or raise would run an installed handler instead.
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void with_signals_blocked(void (*work)(void* context), void* context) {
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  work(context);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}
