#include "app/run.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/anniversary_pass.h"
#include "app/bbs_entry.h"
#include "app/bbs_lock.h"
#include "app/causes.h"
#include "app/calendar.h"
#include "app/identity.h"
#include "app/journal.h"
#include "app/lock_notice.h"
#include "app/preflight.h"
#include "app/raised_users.h"
#include "app/report_names.h"
#include "app/returning_exit.h"
#include "app/run_context.h"
#include "app/resume.h"
#include "app/run_marker.h"
#include "app/run_summary.h"
#include "app/screens.h"
#include "app/settings.h"
#include "app/warnings.h"
#include "bbsdata/data_files.h"
#include "bbsdata/data_places.h"
#include "bbsdata/system_files.h"
#include "msgbase/message_body.h"
#include "msgbase/anniversary_post.h"
#include "msgbase/conference.h"
#include "platform/console.h"
#include "platform/dos_paths.h"
#include "platform/error_line.h"
#include "platform/exit_codes.h"
#include "platform/host.h"
#include "platform/host_file.h"
#include "platform/program_end.h"
#include "platform/run_lock.h"
#include "platform/stop_signals.h"
#include "reports/display_move.h"
#include "reports/display_report.h"
#include "reports/plain_report.h"
#include "reports/report_lines.h"
#include "reports/work_dirs.h"

namespace {

void capture_home(RunContext& run) {
  const DOS_STATUS status = capture_home_dir(run.home_dir, run.home_drive);
  if (status == DOS_STATUS::ok) return;
  const char* reason = status == DOS_STATUS::too_long
                           ? "its DOS path is longer than 80 characters"
                           : dos_status_text(status);
  show_home_dir_unusable(reason);
  const std::string host = host_path_for(".");
  error_line("%s: Glimra's own directory cannot be used: %s; start Glimra from a directory "
             "with a shorter DOS path (map a drive nearer to it with GLIMRA_DRIVE_x)",
             host.c_str(), reason);
  program_exit(EXIT_NOT_DONE);
}

// Before the marker is read: two starts at one moment would both pass it and
// write the same two reports at once.
void refuse_second_run() {
  std::string host_dir;
  int error = 0;
  switch (lock_current_directory(host_dir, error)) {
    case RUN_LOCK::held:
      return;
    case RUN_LOCK::busy:
      show_already_running();
      error_line("another glimra is running in %s (it holds the lock on that directory); this "
                 "start changed nothing: let that run end",
                 host_dir.c_str());
      program_exit(EXIT_NOT_DONE);
    case RUN_LOCK::unsupported:
      warn_run_lock_unsupported(host_dir.c_str(), error);
      return;
  }
}

void refuse_bad_display_name(const RunContext& run) {
  const char* reason = run_display_name_refusal(run);
  if (reason == nullptr) return;
  show_display_name_refused(run.display_file, reason);
  error_line("GLIMRA.CFG line 5: the display report's name \"%.14s\" %s; give it a DOS name "
             "of its own, such as ANNIV.BBS",
             run.display_file, reason);
  program_exit(EXIT_NOT_DONE);
}

// Where a report lies, wherever the run stands now.
std::string report_host_path(const RunContext& run, const char* file_name) {
  char path[DOS_PATH_CHARS + 20];
  std::snprintf(path, sizeof path, "%s\\%s", run.home_dir, file_name);
  return host_path_for(path);
}

// A report that cannot even be created stops the run before anything is
// changed: the sysop would otherwise find the month done and no listing.
void refuse_uncreated_report(const RunContext& run, const char* file_name, const TEXT_FILE& report) {
  const char* reason = text_failure_text(report);
  show_report_uncreated(file_name, reason);
  const std::string host = report_host_path(run, file_name);
  error_line("%s cannot be created: %s; remove it or let the user Glimra runs as write it, "
             "and run Glimra again",
             host.c_str(), reason);
  program_exit(EXIT_NOT_DONE);
}

void start_reports(RunContext& run) {
  if (!start_display_report(run.display_report, run.home_dir, run.display_file, run.row_colour_a,
                            run.row_colour_b, run.bbs_name, local_time_now()))
    refuse_uncreated_report(run, run.display_file, run.display_report.file);
  if (!start_plain_report(run.plain_report, run.home_dir, run.month_name, run.year2,
                          run.bbs_name, local_time_now())) {
    char plain_name[16];
    plain_report_name(run.month_name, run.year2, plain_name, sizeof plain_name);
    refuse_uncreated_report(run, plain_name, run.plain_report);
  }
}

// A report that did not reach the disk whole is said on its row and on
// standard error; the users it should list are raised all the same, so the
// other report's listing is the month's record, or, when neither was
// written, the lines that name them.
bool report_written(const RunContext& run, bool finished, int row, const char* file_name,
                    const TEXT_FILE& report, bool other_written) {
  if (finished) return true;
  const char* reason = text_failure_text(report);
  show_report_unwritten(row, file_name, reason);
  const std::string host = report_host_path(run, file_name);
  if (raised_user_count() == 0)
    error_line("%s was not written whole: %s; it lists nobody (no user was raised), make room "
               "or mend the disk before the next run",
               host.c_str(), reason);
  else
    error_line("%s was not written whole: %s; the users it lists were raised all the same "
               "(%s), make room or mend the disk before the next run",
               host.c_str(), reason,
               other_written ? "see the other report" : "named on the lines below");
  return false;
}

void say_raised_part(const char* part, void*) { error_line("raised: %s", part); }

void finish_reports(RunContext& run) {
  char plain_name[16];
  plain_report_name(run.month_name, run.year2, plain_name, sizeof plain_name);
  // Ended before any user changed: the month is left open, and the reports
  // of an earlier run keep what they held.
  if (!run.pass_done && !run.users_changed) {
    drop_report(run.display_report.file);
    drop_report(run.plain_report);
    return;
  }
  const bool display_done = finish_display_report(run.display_report, run.anniversaries, run.version);
  const bool plain_done = finish_plain_report(run.plain_report, run.anniversaries, run.version);
  const bool display_listed = display_done && run.display_file[0] != '\0';
  run.display_unwritten =
      !report_written(run, display_done, DISPLAY_UNWRITTEN_ROW, run.display_file,
                      run.display_report.file, plain_done);
  run.plain_unwritten = !report_written(run, plain_done, PLAIN_UNWRITTEN_ROW, plain_name,
                                        run.plain_report, display_listed);
  if (!plain_done && !display_listed) each_raised_part(900, say_raised_part, nullptr);
}

// An unfinished display report is never moved: the BBS keeps last month's.
// False when the report was to be moved and was not.
bool place_display(const RunContext& run) {
  if (run.display_unwritten && run.move_display != 0) {
    show_display_not_moved(run.display_file);
    con_pause(1000);
    return false;
  }
  return place_display_report(run.move_display != 0, run.display_file, run.bbs_dir);
}

// A signal that came during the pass ends it between two users: the user in
// hand was finished, the reports get their footers and hold everyone done;
// the display report is not moved.
[[noreturn]] void end_stopped_pass(RunContext& run, int signal_number) {
  const char* name = stop_signal_name(signal_number);
  finish_reports(run);
  return_home(run.home_drive, run.home_dir);
  show_pass_stopped(run, name);
  if (run.stop_outcome != nullptr) {
    // The stop cut the user in hand short: the line says what became of him.
    error_line("stopped by %s after %d of %d users, during the next user's message: %s; the "
               "display report was not moved%s",
               name, static_cast<int>(run.last_user), static_cast<int>(run.user_count),
               run.stop_outcome,
               run.users_changed ? "; run Glimra again: it finishes the month" : "");
  } else if (run.users_changed) {
    error_line("stopped by %s after %d of %d users: the %d raised so far are in both reports "
               "and were sent their message; the display report was not moved; run Glimra "
               "again: it finishes the month",
               name, static_cast<int>(run.last_user), static_cast<int>(run.user_count),
               run.anniversaries);
  } else {
    error_line("stopped by %s after %d of %d users, before any user was changed: the month is "
               "left open; run Glimra again",
               name, static_cast<int>(run.last_user), static_cast<int>(run.user_count));
  }
  say_further_stops();
  program_exit(128 + signal_number);
}

[[noreturn]] void stop_in_pass(int signal_number) { end_stopped_pass(run_context, signal_number); }

// A signal outside the pass ends the run at the next pause or wait; the
// program's end flushes the reports and puts GLIMRA.DAT back when no user
// was changed.
[[noreturn]] void stop_outside_pass(int signal_number) {
  const char* name = stop_signal_name(signal_number);
  const RunContext& run = run_context;
  show_run_stopped(name, run.pass_done, run.already_done != 0);
  if (run.already_done != 0) {
    error_line("stopped by %s; the month had already been processed and nothing was changed",
               name);
  } else if (run.pass_done) {
    error_line("stopped by %s after the pass had gone through (%d users raised); if the "
               "display report is still in Glimra's directory, move it into DISPLAY by hand",
               name, run.anniversaries);
  } else {
    error_line("stopped by %s before any user was changed: the month is left open; run "
               "Glimra again",
               name);
  }
  say_further_stops();
  program_exit(128 + signal_number);
}

void load_body() {
  HOST_FILE failed;
  switch (load_message_body("GLIMRA.TXT", &failed)) {
    case BODY_STATUS::loaded:
      warn_message_body();
      return;
    case BODY_STATUS::missing:
      show_body_missing();
      say_open_cause("I can't find your GLIMRA.TXT file", "GLIMRA.TXT", failed);
      returning_exit(EXIT_NOT_DONE);
    case BODY_STATUS::unreadable:
      show_body_unreadable();
      say_open_cause("Unable to open GLIMRA.TXT", "GLIMRA.TXT", failed);
      program_exit(EXIT_NOT_DONE);
    case BODY_STATUS::no_memory:
      show_body_no_memory();
      error_line("Not enough memory for the message text of GLIMRA.TXT (40,000 bytes)");
      program_exit(EXIT_NOT_DONE);
  }
  program_exit(EXIT_NOT_DONE);
}

void enter_bbs(RunContext& run) {
  BBS_ENTRY_FACTS facts;
  switch (enter_bbs_main_dir(run, facts)) {
    case BBS_ENTRY::entered:
      return;
    case BBS_ENTRY::no_program_marker:
      show_bbs_dir_missing();
      say_bbs_dir_cause(run, facts.entered, facts.marker_error);
      returning_exit(EXIT_NOT_DONE);
    case BBS_ENTRY::work_dir_unusable:
      show_work_dir_unusable(dos_status_text(facts.work_dir));
      error_line("The BBS main directory cannot be used: %s (at most %zu characters)",
                 dos_status_text(facts.work_dir), sizeof data_places.work_dir - 1);
      program_exit(EXIT_NOT_DONE);
  }
}

// What the pass and the move will need, before the first user is changed:
// a run that would stop half-way stops here with nothing changed.
void refuse_unready_pass(const RunContext& run) {
  static PREFLIGHT found;
  preflight(run, found);
  if (found.count == 0) return;
  show_pass_unready(found.problems[0].words, found.count);
  error_line("%s; nothing was changed and the month is left open: mend it and run Glimra "
             "again%s",
             found.problems[0].line,
             found.count > 1 ? " (glimra --check lists every problem found)" : "");
  program_exit(EXIT_NOT_DONE);
}

[[noreturn]] void run_month(RunContext& run, bool finishing);

// After a journal of an earlier month was finished: this month, from its
// marker on, as a start of its own would run it.
[[noreturn]] void run_this_month_after(RunContext& run) {
  run.anniversaries = 0;
  run.messages_sent = 0;
  run.users_changed = false;
  run.pass_done = false;
  run.display_unwritten = false;
  run.plain_unwritten = false;
  set_stop_action(stop_outside_pass);
  con_clear();
  show_banner(run);
  run_month(run, false);
}

// Steps 5 to 23; `finishing`: the month of the journal found at start.
void run_month(RunContext& run, bool finishing) {
  if (!finishing) check_run_marker(run);                            // 5
  load_settings(run);                                               // 6
  build_calendar(run);                                              // 7
  if (finishing) take_journaled_month(run);
  refuse_bad_display_name(run);
  start_reports(run);                                               // 8, 9
  load_body();                                                      // 10
  enter_bbs(run);                                                   // 11, 12, 13
  refuse_second_run_on_bbs();
  // A fatal message of the data-file start-up is printed at the cursor:
  // give it a line of its own rather than the end of the banner.
  con_goto(1, 7);
  show_lock_waits();  // a record a node holds is waited for on row 24
  load_data_path(sysdat2_file);                                     // 14
  open_data_files();                                                // 15
  warn_created_data_files();
  if (!check_conference(run.conference)) program_exit(EXIT_NOT_DONE);  // 16
  refuse_unready_pass(run);
  warn_sysop_unknown(run);
  show_statistics_panel();                                          // 17
  compose_subject(run.subject, run.bbs_name);                       // 18
  set_stop_action(stop_in_pass);  // from here a signal ends the pass between two users
  if (finishing) finish_journaled_pass(run); else anniversary_pass(run);  // 19
  if (stop_signal() != 0) end_stopped_pass(run, stop_signal());
  // The month's counts on the disk before anything calls it done.
  if (run.messages_sent > 0) sync_counts();
  run.pass_done = true;
  set_stop_action(stop_outside_pass);
  finish_reports(run);                                              // 20
  return_home(run.home_drive, run.home_dir);
  show_closing_figures(run);                                        // 21
  // A report not written whole, or not moved, is for the sysop to mend by hand.
  const bool placed = place_display(run);                           // 22
  (void)end_month_journal();  // the month is done; said if the journal stays
  const bool whole = !run.display_unwritten && !run.plain_unwritten;
  if (placed && whole) note_month_went_through();
  if (finishing && journaled_month_was_earlier(run)) run_this_month_after(run);
  returning_exit(placed && whole ? EXIT_DONE : EXIT_NOT_DONE);      // 23
}

}  // namespace

void run_monthly() {
  RunContext& run = run_context;
  set_stop_action(stop_outside_pass);
  std::snprintf(run.version, sizeof run.version, "%s", "v. " GLIMRA_VERSION);  // 1
  capture_home(run);                                                // 2
  load_identity(run);                                               // 3
  warn_identity();
  show_banner(run);                                                 // 4
  refuse_second_run();
  run_month(run, find_unfinished_month(run));
}
