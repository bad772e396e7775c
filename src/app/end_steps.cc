#include "app/end_steps.h"

#include "app/raised_users.h"
#include "app/run_context.h"
#include "app/run_summary.h"
#include "app/run_marker.h"
#include "bbsdata/data_files.h"
#include "platform/program_end.h"
#include "platform/error_line.h"
#include "platform/text_file.h"
#include "reports/report_lines.h"

namespace {

void say_raised_user_part(const char* part, void*) {
  error_line("raised, and in neither report: %s", part);
}

bool unplaced(const TEXT_FILE& report) { return report.is_open || report.pending; }

// A run that ends early keeps what its reports hold so far when it had
// changed users: they are put in place as they stand, listing everyone
// raised so far. One that had not leaves the reports of an earlier run as
// they were. A report that cannot be kept adds nothing to the run's cause,
// unless neither could: then these lines are the only record of who was.
void close_reports() {
  RunContext& run = run_context;
  if (!unplaced(run.display_report.file) && !unplaced(run.plain_report)) return;
  if (!run.users_changed && !run.pass_done) {
    drop_report(run.display_report.file);
    drop_report(run.plain_report);
    return;
  }
  const bool display = keep_unfinished_report(run.display_report.file);
  const bool plain = keep_unfinished_report(run.plain_report);
  if (!display && !plain && raised_user_count() > 0)
    each_raised_part(900, say_raised_user_part, nullptr);
}

}  // namespace

void register_end_steps() {
  // program_exit runs the steps last registered first, then writes the
  // console's last output, then exits. So they run in this order:
  //  1. close_reports: the reports' text is on disk before anything else
  //     is tried, so nothing later can cost the listing of what was done.
  //  2. put_back_unless_kept: GLIMRA.DAT as it was unless the pass began
  //     changing users; its cause line, if it fails, still comes before
  //     the final screen.
  //  3. close_data_files: last, because closing a file drops every lock
  //     this process holds on it; nothing of the run touches a data file
  //     after this, and the static file objects are closed before static
  //     destruction, whose order across files nobody controls.
  //  4. say_run_summary: the run's last line, after every other.
  // The console's own guard (console_start's atexit) only writes the
  // screen when an exit bypassed program_exit; after it, it does nothing.
  at_program_end(say_run_summary);
  at_program_end(close_data_files);
  at_program_end(put_back_unless_kept);
  at_program_end(close_reports);
}
