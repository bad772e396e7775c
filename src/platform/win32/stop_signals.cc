// The clean stops on Windows: the console's control events stand for the
// POSIX signals the run knows. Ctrl+C is SIGINT (exit 130); Ctrl+Break, the
// window closed, a log-off and a shutdown are SIGTERM (143). Every event
// after the first is counted and taken (TRUE), so the handler below ours,
// the console's, which would end the process, never sees it.
//
// What Windows guarantees: the handler runs on a thread of its own that the
// system starts for each event; for a close, log-off or shutdown the process
// ends when the handler returns, or after a few seconds (about five for a
// close) whatever it does. So that handler waits there for the main thread to
// reach a stop point, which ends the process itself.
#include "platform/stop_signals.h"

#include <windows.h>

#include <csignal>

#include "platform/win32/stop_event.h"

namespace {

constinit volatile LONG requested = 0;
constinit volatile LONG further = 0;

int signal_of(DWORD event) { return event == CTRL_C_EVENT ? SIGINT : SIGTERM; }

BOOL WINAPI on_control(DWORD event) {
  if (InterlockedCompareExchange(&requested, signal_of(event), 0) != 0) {
    InterlockedIncrement(&further);
  } else {
    SetEvent(stop_event());
  }
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
    Sleep(4500);  // the run ends itself at its next stop point
  return TRUE;
}

}  // namespace

HANDLE stop_event() {
  // One wake per event, as a signal gives.
  static HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  return event;
}

void stop_signals_start() {
  (void)stop_event();
  SetConsoleCtrlHandler(on_control, TRUE);
}

int stop_signal() { return int(requested); }

int further_stop_signals() { return int(further); }

const char* stop_signal_name(int signal_number) {
  switch (signal_number) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    default: return "a signal";
  }
}
