// The exit codes of a stopped run as --help lists them: what stops a run on
// this host and the code each leaves (two lines of the help, 80 columns).
#pragma once

extern const char STOP_CODES_HELP_FIRST[];
extern const char STOP_CODES_HELP_SECOND[];
