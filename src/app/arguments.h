// What glimra's command line asks for, as getopt_long reads it: long options
// with "=value" or a separate value, clusters of short ones, "--" to end them.
#pragma once

enum class ARGUMENTS_ACTION {
  run,      // the monthly run
  help,     // print the help text, touch nothing
  version,  // print the version, touch nothing
  refused,  // a mistake, already said on standard error: exit EXIT_USAGE
  check,    // -n, --check: what the run would do, changing nothing
};

struct ARGUMENTS {
  ARGUMENTS_ACTION action = ARGUMENTS_ACTION::run;
  bool json = false;    // --json, with --check
  bool strict = false;  // --strict, with --check: a warning fails it too
  // --if-due, for schedulers: nothing at all when this month is done and no
  // run was left unfinished; else the run (or the finishing of one).
  bool if_due = false;
};

// Reads argv; a mistake is told in one line on standard error. The first
// help, version or mistake met (in getopt's order) decides.
[[nodiscard]] ARGUMENTS read_arguments(int argc, char** argv);
