/*
 * Brings up the console first, because a failed DOS drive set-up is written to it before the exit;
 * otherwise control passes to the monthly run.
 */
#include "app/start.h"

#include <string>

#include "app/run.h"
#include "platform/console.h"
#include "platform/dos_paths.h"
#include "platform/error_line.h"
#include "platform/fitted_text.h"
#include "platform/host.h"
#include "platform/stop_signals.h"

void start_monthly_run() {
  console_start();
  stop_signals_start();
  std::string message;
  if (!dos_init(message)) {
    con_write_fitted(1, 1, SCREEN_ROWS - 1, message.c_str());
    error_line("%s", message.c_str());
    program_exit(EXIT_NOT_DONE);
  }
  run_monthly();
}
