#include "app/arguments.h"

#include <getopt.h>

#include <cstring>

#include "platform/error_line.h"

namespace {

// Long options have ids from 256, apart from every short option's letter, so
// that a mistake tells which form was used: getopt_long then gives the
// letter in optopt for a short one, the id for a long one misused, and 0 for
// a long one it does not know.
enum OPTION_ID : int {
  OPTION_HELP = 256,
  OPTION_VERSION,
  OPTION_CHECK,
  OPTION_JSON,
  OPTION_STRICT,
  OPTION_IF_DUE,
};

const option long_options[] = {
    {"help", no_argument, nullptr, OPTION_HELP},
    {"version", no_argument, nullptr, OPTION_VERSION},
    {"check", no_argument, nullptr, OPTION_CHECK},
    {"json", no_argument, nullptr, OPTION_JSON},
    {"strict", no_argument, nullptr, OPTION_STRICT},
    {"if-due", no_argument, nullptr, OPTION_IF_DUE},
    {nullptr, 0, nullptr, 0},
};

// ':' first: a missing value comes back as ':' rather than '?'.
const char short_options[] = ":hn";

void say_refused(char** argv, bool missing_value) {
  if (optopt > 0 && optopt < 256) {
    error_line("\"-%c\" %s; see glimra --help", char(optopt),
               missing_value ? "needs a value" : "is not an option of glimra");
    return;
  }
  // getopt_long has stepped past the long option's word.
  const char* problem = missing_value ? "needs a value"
                        : optopt != 0 ? "takes no value"
                                      : "is not an option of glimra";
  error_line("\"%.100s\" %s; see glimra --help", argv[optind - 1], problem);
}

}  // namespace

ARGUMENTS read_arguments(int argc, char** argv) {
  ARGUMENTS arguments;
  opterr = 0;  // its messages would not be ours
  optind = 0;  // 0, not 1: glibc then forgets the last parse's order and place
  for (;;) {
    int id = getopt_long(argc, argv, short_options, long_options, nullptr);
    if (id == -1) break;
    switch (id) {
      case 'h':
      case OPTION_HELP:
        arguments.action = ARGUMENTS_ACTION::help;
        return arguments;
      case OPTION_VERSION:
        arguments.action = ARGUMENTS_ACTION::version;
        return arguments;
      case 'n':
      case OPTION_CHECK:
        arguments.action = ARGUMENTS_ACTION::check;
        break;
      case OPTION_JSON:
        arguments.json = true;
        break;
      case OPTION_STRICT:
        arguments.strict = true;
        break;
      case OPTION_IF_DUE:
        arguments.if_due = true;
        break;
      default:  // '?' or ':'
        say_refused(argv, id == ':');
        arguments.action = ARGUMENTS_ACTION::refused;
        return arguments;
    }
  }
  if (optind < argc) {
    error_line("\"%.100s\": glimra takes no arguments; see glimra --help", argv[optind]);
    arguments.action = ARGUMENTS_ACTION::refused;
  } else if (arguments.json && arguments.action != ARGUMENTS_ACTION::check) {
    error_line("--json goes with --check; see glimra --help");
    arguments.action = ARGUMENTS_ACTION::refused;
  } else if (arguments.strict && arguments.action != ARGUMENTS_ACTION::check) {
    error_line("--strict goes with --check; see glimra --help");
    arguments.action = ARGUMENTS_ACTION::refused;
  } else if (arguments.if_due && arguments.action != ARGUMENTS_ACTION::run) {
    error_line("--if-due goes with the run itself, not with --check; see glimra --help");
    arguments.action = ARGUMENTS_ACTION::refused;
  }
  return arguments;
}
