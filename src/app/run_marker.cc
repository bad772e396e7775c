#include "app/run_marker.h"

#include <cstdio>

#include "app/calendar.h"
#include "app/causes.h"
#include "app/journal.h"
#include "app/preflight.h"
#include "app/returning_exit.h"
#include "app/screens.h"
#include "app/text_scan.h"
#include "platform/error_line.h"
#include "platform/host.h"
#include "platform/host_file.h"
#include "platform/text_file.h"
#include "platform/whole_file.h"

namespace {
constexpr const char* MARKER_FILE = "GLIMRA.DAT";
// Beside it while it is replaced; gone once the rename is made.
constexpr const char* MARKER_TEMP = "GLIMRA.$$$";
// A marker holds a month; a file much longer than that is not one and is
// not kept.
constexpr size_t MARKER_MAX = 4096;

// GLIMRA.DAT in the start-up directory, as it was before this run rewrote it.
constinit bool rewritten = false;
constinit bool put_back = false;
WHOLE_FILE_PLACE marker_place;
WHOLE_FILE old_marker;

bool write_marker(const WHOLE_FILE_PLACE& place, int16_t month) {
  char text[8];
  const int length = std::snprintf(text, sizeof text, "%d", month);
  return length > 0 && whole_file_replace(place, text, size_t(length));
}

bool put_back_run_marker() {
  if (!rewritten || put_back) return true;
  if (!whole_file_put_back(marker_place, old_marker)) return false;
  put_back = true;
  return true;
}

}  // namespace

void put_back_unless_kept() {
  if (run_context.users_changed || run_context.pass_done) return;
  if (!put_back_run_marker()) {
    error_line("GLIMRA.DAT could not be put back as it was: delete it before the next run");
    return;
  }
  // A journal of the month begun says no more than the marker put back.
  if (rewritten && !users_journaled) (void)journal_remove();
}

int16_t read_marker_month(int16_t month) {
  TEXT_FILE file;
  if (!text_open_read(file, MARKER_FILE)) return static_cast<int16_t>(month - 1);
  SCANNER in = scanner_over_file(file);
  int16_t stored = 0;
  if (scan_int16(in, stored) != SCAN_RESULT::stored) stored = 0;
  (void)text_close(file);  // read only: nothing of ours is lost
  return stored;
}

int months_between(const LOCAL_TIME& written, const LOCAL_TIME& now) {
  return (now.year * 12 + now.month) - (written.year * 12 + written.month);
}

MARKER_FACTS read_marker(int16_t month, const LOCAL_TIME& now) {
  MARKER_FACTS facts;
  facts.stored = read_marker_month(month);
  HOST_FILE file;
  if (host_open(file, MARKER_FILE, "rb") == OPEN_STATUS::ok) {
    HOST_TIME time;
    if (host_get_time(file, time)) {
      facts.written = local_time_at(time.seconds);
      facts.time_known = facts.written.month != 0;
    }
    (void)host_close(file);
  }
  // A time that cannot be read says nothing against the month it holds.
  if (facts.time_known) {
    facts.months_ago = months_between(facts.written, now);
    facts.recent = facts.months_ago <= MARKER_MOST_MONTHS;
  }
  facts.done = facts.stored == month && facts.recent;
  return facts;
}

bool write_marker_month(int16_t month) {
  WHOLE_FILE_PLACE place;
  return whole_file_place(MARKER_FILE, MARKER_TEMP, place) && write_marker(place, month);
}

void check_run_marker(RunContext& run) {
  set_today(run, local_time_now());
  if (run.month < 1 || run.month > 12) {
    show_clock_unusable();
    error_line("The system clock gives no date (month %d); set the clock and run again",
               run.month);
    program_exit(EXIT_NOT_DONE);
  }
  const MARKER_FACTS marker = read_marker(run.month, local_time_now());
  if (marker.done && !month_begun_found) {
    run.already_done = 1;
    show_already_processed();
    error_line("Already processed the user Anniversary(s) for the month: %s marks month %d as "
               "done; delete it to run the month again",
               host_path_for(MARKER_FILE).c_str(), run.month);
    returning_exit(EXIT_NOT_DONE);
  }
  // Found once: the run changes into the BBS main directory later. Bytes
  // that cannot be read whole cannot be put back: the month then stays
  // marked whatever happens, and the end says so.
  // The journal first: a marker that stands without one would refuse the
  // next start, and a kill before the users are chosen leaves both.
  const char* journal_reason = nullptr;
  const bool journal_written = write_begun_journal(run, journal_reason);
  if (!journal_written) {
    (void)journal_remove();  // renamed in, perhaps, before a sync failed
    // What stops the marker beside it (the directory) is said as the
    // marker's, below; anything else as the journal's own.
    static PREFLIGHT in_the_way;
    preflight_marker(run, in_the_way);
    if (in_the_way.count == 0) {
      show_journal_unwritten(true);
      error_line("%s cannot be written (%s): it lets the next start finish a month cut short, "
                 "so nothing was changed and the month is left open; make room or let Glimra "
                 "write there, and run Glimra again",
                 journal_host_path().c_str(),
                 journal_reason != nullptr ? journal_reason : "unknown");
      program_exit(EXIT_NOT_DONE);
    }
  }
  const bool placed =
      journal_written && whole_file_place(MARKER_FILE, MARKER_TEMP, marker_place);
  if (placed) (void)whole_file_read(marker_place, MARKER_MAX, old_marker);
  // Nothing else stops a second run this month from raising and messaging
  // the same users again: without the marker there is no run.
  if (!placed || !write_marker(marker_place, run.month)) {
    // A replace can fail after its rename (the directory's sync): what the
    // run says, nothing changed, must then be made true.
    if (placed && old_marker.known) (void)whole_file_put_back(marker_place, old_marker);
    (void)journal_remove();  // the month begun, which it is not
    show_marker_unwritten();
    // What stands in the way, as glimra --check names it: the system's own
    // reason can be about the other name (EEXIST for a directory GLIMRA.$$$).
    static PREFLIGHT found;
    preflight_marker(run, found);
    if (found.count > 0) {
      error_line("Unable to write GLIMRA.DAT (it marks the month as done), so nothing was "
                 "changed: %s",
                 found.problems[0].line);
    } else {
      say_file_cause("Unable to write GLIMRA.DAT (it marks the month as done), so nothing was "
                     "changed",
                     MARKER_FILE, placed ? whole_file_errno() : 0);
    }
    program_exit(EXIT_NOT_DONE);
  }
  rewritten = true;
}
