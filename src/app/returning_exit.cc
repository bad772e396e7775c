/*
 * Reads row choice and board name from run_context, so callers supply only the code.
 */
#include "app/returning_exit.h"

#include "app/run_context.h"
#include "app/screens.h"
#include "platform/console.h"
#include "platform/host.h"

void returning_exit(int code) {
  show_returning(run_context.already_done != 0, run_context.bbs_name);
  con_pause(3000);
  program_exit(code);
}
