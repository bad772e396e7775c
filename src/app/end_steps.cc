#include "app/end_steps.h"

#include "app/run_context.h"
#include "app/run_marker.h"
#include "bbsdata/data_files.h"
#include "platform/program_end.h"
#include "platform/text_file.h"

namespace {

// A run that ends early keeps what its reports hold so far: the buffered
// text is written out and the files closed. The run has already failed when
// this does anything, so a close that fails adds nothing to say.
void close_reports() {
  (void)text_close(run_context.display_report.file);
  (void)text_close(run_context.plain_report);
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
  // The console's own guard (console_start's atexit) only writes the
  // screen when an exit bypassed program_exit; after it, it does nothing.
  at_program_end(close_data_files);
  at_program_end(put_back_unless_kept);
  at_program_end(close_reports);
}
