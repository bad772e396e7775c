#include "app/check.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "app/check_look.h"
#include "app/check_output.h"
#include "platform/error_line.h"
#include "platform/exit_codes.h"
#include "platform/host.h"

void run_check(bool json, bool strict) {
  static CHECK_REPORT report;
  report.strict = strict;
  look_at_start_up(report);
  const int error = print_to_output((json ? check_json(report) : check_text(report)).c_str());
  // A report that could not be written answered nothing: never exit 0 then.
  // A reader that went away early (glimra --check | head) took what it wanted.
  if (error != 0 && error != EPIPE) {
    error_line("cannot write to standard output: %s", std::strerror(error));
    program_exit(EXIT_NOT_DONE);
  }
  program_exit(check_passed(report) ? EXIT_DONE : EXIT_NOT_DONE);
}
