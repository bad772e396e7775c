// The monthly run as fuzz_run starts it, once per input in its own process:
// the program's own start, with the open and lock retries cut to one attempt
// 1 ms apart so that a file nobody can open ends the run at once.
#include <string>

#include "app/run.h"
#include "bbsdata/io_shared.h"
#include "platform/console.h"
#include "platform/dos_paths.h"
#include "platform/host.h"

int main() {
  io_retry.attempts = 1;
  io_retry.interval_ms = 1;
  console_start();
  std::string message;
  if (!dos_init(message)) {
    con_write(message.c_str());
    program_exit(1);
  }
  run_monthly();
}
