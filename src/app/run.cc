#include "app/run.h"

#include <cstdio>

#include "app/anniversary_pass.h"
#include "app/calendar.h"
#include "app/identity.h"
#include "app/report_names.h"
#include "app/returning_exit.h"
#include "app/run_context.h"
#include "app/run_marker.h"
#include "app/screens.h"
#include "app/settings.h"
#include "bbsdata/data_files.h"
#include "bbsdata/data_places.h"
#include "bbsdata/system_files.h"
#include "msgbase/anniversary_message.h"
#include "msgbase/conference.h"
#include "platform/console.h"
#include "platform/dos_paths.h"
#include "platform/host.h"
#include "platform/program_end.h"
#include "reports/reports.h"
#include "reports/work_dirs.h"

namespace {

// A run that ends early keeps what its reports hold so far: the buffered
// text is written out and the files closed at every exit.
void close_reports_at_exit() {
  text_close(run_context.display_report.file);
  text_close(run_context.plain_report);
}

void refuse_bad_display_name(const RunContext& run) {
  char plain_name[16];
  plain_report_name(run.month_name, run.year2, plain_name, sizeof plain_name);
  const char* reason = display_name_refusal(run.display_file, plain_name);
  if (reason == nullptr) return;
  show_display_name_refused(run.display_file, reason);
  program_exit(EXIT_NOT_DONE);
}

void start_reports(RunContext& run) {
  at_program_end(close_reports_at_exit);
  start_display_report(run.display_report, run.display_file, run.row_colour_a,
                       run.row_colour_b, run.bbs_name, local_time_now());
  start_plain_report(run.plain_report, run.month_name, run.year2, run.bbs_name,
                     local_time_now());
}

void load_body() {
  switch (load_message_body("GLIMRA.TXT")) {
    case BODY_STATUS::loaded:
      return;
    case BODY_STATUS::missing:
      show_body_missing();
      returning_exit(EXIT_NOT_DONE);
    case BODY_STATUS::unreadable:
      show_body_unreadable();
      program_exit(EXIT_NOT_DONE);
    case BODY_STATUS::no_memory:
      show_body_no_memory();
      program_exit(EXIT_NOT_DONE);
  }
  program_exit(EXIT_NOT_DONE);
}

void enter_bbs(RunContext& run) {
  enter_bbs_dir(run.bbs_drive, run.bbs_dir);
  if (!dos_exists("TTPROT.EXE")) {
    show_bbs_dir_missing();
    returning_exit(EXIT_NOT_DONE);
  }
  DOS_STATUS status = dos_current_dir(data_places.work_dir, sizeof data_places.work_dir);
  if (status != DOS_STATUS::ok) {
    show_work_dir_unusable(dos_status_text(status));
    program_exit(EXIT_NOT_DONE);
  }
}

}  // namespace

void run_monthly() {
  RunContext& run = run_context;
  std::snprintf(run.version, sizeof run.version, "%s", "v. 1.0");  // 1
  capture_home_dir(run.home_dir, run.home_drive);                   // 2
  load_identity(run);                                               // 3
  show_banner(run);                                                 // 4
  check_run_marker(run);                                            // 5
  load_settings(run);                                               // 6
  build_calendar(run);                                              // 7
  refuse_bad_display_name(run);
  start_reports(run);                                               // 8, 9
  load_body();                                                      // 10
  enter_bbs(run);                                                   // 11, 12, 13
  // A fatal message of the data-file start-up is printed at the cursor:
  // give it a line of its own rather than the end of the banner.
  con_goto(1, 7);
  load_data_path();                                                 // 14
  open_data_files();                                                // 15
  if (!check_conference(run.conference)) program_exit(EXIT_NOT_DONE);  // 16
  show_statistics_panel();                                          // 17
  compose_subject(run.subject, run.bbs_name);                       // 18
  anniversary_pass(run);                                            // 19
  finish_display_report(run.display_report, run.anniversaries, run.version);  // 20
  finish_plain_report(run.plain_report, run.anniversaries, run.version);
  return_home(run.home_drive, run.home_dir);
  show_closing_figures(run);                                        // 21
  // A report that could not be moved is for the sysop to place by hand.
  const bool placed =
      place_display_report(run.move_display != 0, run.display_file, run.bbs_dir);  // 22
  returning_exit(placed ? EXIT_DONE : EXIT_NOT_DONE);                // 23
}
