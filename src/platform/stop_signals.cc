/*
 * Ignores SIGPIPE, so writing to a closed pipe fails with an error.
 */
#include "platform/stop_signals.h"

#include <signal.h>

void stop_signals_start() { signal(SIGPIPE, SIG_IGN); }
