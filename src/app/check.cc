#include "app/check.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "app/check_look.h"
#include "app/check_output.h"
#include "platform/dos_paths.h"
#include "platform/error_line.h"
#include "platform/exit_codes.h"
#include "platform/host.h"

void run_check(bool json) {
  static CHECK_REPORT report;
  std::string message;
  if (!dos_init(message)) {
    // Nothing else can be looked at from a directory on no drive.
    report.problems.push_back({"start-up", message});
  } else {
    look_at_start_up(report);
  }
  const int error = print_to_output((json ? check_json(report) : check_text(report)).c_str());
  // A report that could not be written answered nothing: never exit 0 then.
  // A reader that went away early (glimra --check | head) took what it wanted.
  if (error != 0 && error != EPIPE) {
    error_line("cannot write to standard output: %s", std::strerror(error));
    program_exit(EXIT_NOT_DONE);
  }
  program_exit(report.problems.empty() ? EXIT_DONE : EXIT_NOT_DONE);
}
