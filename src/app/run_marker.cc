#include "app/run_marker.h"

#include <string>

#include "app/calendar.h"
#include "app/returning_exit.h"
#include "app/screens.h"
#include "app/text_scan.h"
#include "platform/host.h"
#include "platform/dos_paths.h"
#include "platform/host_file.h"
#include "platform/text_file.h"

namespace {
constexpr const char* MARKER_FILE = "GLIMRA.DAT";

// GLIMRA.DAT as it was before this run rewrote it. A marker holds a month; a
// file much longer than that is not one and is not kept.
struct OLD_MARKER {
  bool known = false;
  bool existed = false;
  std::string bytes;
} old_marker;

void remember_old_marker() {
  HOST_FILE file;
  OPEN_STATUS status = host_open(file, MARKER_FILE, "rb");
  if (status == OPEN_STATUS::missing) {
    old_marker.known = true;
    return;
  }
  if (status != OPEN_STATUS::ok) return;
  int64_t length = 0;
  if (host_length(file, length) && length >= 0 && length <= 4096) {
    old_marker.bytes.resize(static_cast<size_t>(length));
    if (host_read_at(file, old_marker.bytes.data(), old_marker.bytes.size(), 0) ==
        old_marker.bytes.size()) {
      old_marker.known = true;
      old_marker.existed = true;
    }
  }
  host_close(file);
}

}  // namespace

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
    program_exit(EXIT_NOT_DONE);
  }
  if (read_marker_month(run.month) == run.month) {
    run.already_done = 1;
    show_already_processed();
    returning_exit(EXIT_NOT_DONE);
  }
  remember_old_marker();
  // Nothing else stops a second run this month; the operator must know.
  if (!write_marker_month(run.month)) show_marker_unwritten();
}

bool put_back_run_marker() {
  if (!old_marker.known) return false;
  if (!old_marker.existed) return host_remove(MARKER_FILE) || !dos_exists(MARKER_FILE);
  HOST_FILE file;
  if (host_open(file, MARKER_FILE, "wb") != OPEN_STATUS::ok) return false;
  bool whole = host_write_at(file, old_marker.bytes.data(), old_marker.bytes.size(), 0) ==
               old_marker.bytes.size();
  return host_close(file) == 0 && whole;
}
