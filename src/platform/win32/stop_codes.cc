#include "platform/stop_codes.h"

// A console has no SIGHUP: its events are given the Linux numbers (see
// stop_signals.cc), and these are just the codes.
const char STOP_CODES_HELP_FIRST[] =
    "  130  stopped by Ctrl+C, 143 by Ctrl+Break, a closed window or a shutdown:";
const char STOP_CODES_HELP_SECOND[] = "     never with a user half done, both reports finished";
