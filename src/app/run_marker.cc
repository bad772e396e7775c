#include "app/run_marker.h"

#include "app/calendar.h"
#include "app/returning_exit.h"
#include "app/screens.h"
#include "app/text_scan.h"
#include "platform/host.h"
#include "platform/text_file.h"

namespace {
constexpr const char* MARKER_FILE = "GLIMRA.DAT";
}

int16_t read_marker_month(int16_t month) {
  TEXT_FILE file;
  if (!text_open_read(file, MARKER_FILE)) return static_cast<int16_t>(month - 1);
  SCANNER in = scanner_over_file(file);
  int16_t stored = 0;
  if (scan_int16(in, stored) != SCAN_RESULT::stored) stored = 0;
  text_close(file);
  return stored;
}

bool write_marker_month(int16_t month) {
  TEXT_FILE file;
  if (!text_open_write(file, MARKER_FILE)) return false;
  text_printf(file, "%d", month);
  return text_close(file);
}

void check_run_marker(RunContext& run) {
  set_today(run, local_time_now());
  if (run.month < 1 || run.month > 12) {
    show_clock_unusable();
    program_exit(1);
  }
  if (read_marker_month(run.month) == run.month) {
    run.already_done = 1;
    show_already_processed();
    returning_exit();
  }
  // Nothing else stops a second run this month; the operator must know.
  if (!write_marker_month(run.month)) show_marker_unwritten();
}
