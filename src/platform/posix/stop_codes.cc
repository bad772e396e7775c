#include "platform/stop_codes.h"

const char STOP_CODES_HELP_FIRST[] =
    "  128+N  stopped by signal N (143 SIGTERM, 130 SIGINT, 129 SIGHUP): in the";
const char STOP_CODES_HELP_SECOND[] = "     pass, after the user in hand, with both reports finished";
