// The console's control events as the ending signals. The handler runs on a
// thread of its own; with_signals_blocked keeps it from running beside a
// piece of work that must not be seen half done.
#include "platform/host_signals.h"

#include <windows.h>

#include <csignal>

namespace {

CRITICAL_SECTION* guard() {
  static CRITICAL_SECTION section;
  static bool made = (InitializeCriticalSection(&section), true);
  (void)made;
  return &section;
}

SIGNAL_HANDLER ending = nullptr;

BOOL WINAPI on_ending(DWORD event) {
  if (ending == nullptr) return FALSE;
  EnterCriticalSection(guard());
  ending(event == CTRL_C_EVENT ? SIGINT : SIGTERM);
  LeaveCriticalSection(guard());
  return TRUE;
}

}  // namespace

void leave_on_ending_signals(SIGNAL_HANDLER handler) {
  (void)guard();
  ending = handler;
  SetConsoleCtrlHandler(on_ending, TRUE);
}

void die_of_signal(int signal_number) { ExitProcess(UINT(128 + signal_number)); }

void with_signals_blocked(void (*work)(void* context), void* context) {
  EnterCriticalSection(guard());
  work(context);
  LeaveCriticalSection(guard());
}
