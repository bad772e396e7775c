/*
 * Two help lines on exit codes: SIGTERM is 15, so 128+15 gives 143.
 */
#include "platform/stop_codes.h"

const char STOP_CODES_HELP_FIRST[] =
    "  128+N  stopped by signal N (143 SIGTERM, 130 SIGINT, 129 SIGHUP, 131 SIGQUIT,";
const char STOP_CODES_HELP_SECOND[] =
    "     142 SIGALRM): never with a user half done, both reports finished";
