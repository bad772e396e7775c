#include "app/returning_exit.h"

#include "app/run_context.h"
#include "app/screens.h"
#include "platform/console.h"
#include "platform/host.h"

void returning_exit() {
  const bool already_done = run_context.already_done != 0;
  show_returning(already_done, run_context.bbs_name);
  con_pause(3000);
  program_exit(already_done ? 1 : 0);
}
