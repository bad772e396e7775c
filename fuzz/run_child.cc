// The monthly run as fuzz_run starts it, once per input in its own process:
// the program's own start, with the open and lock retries cut to one attempt
// 1 ms apart so that a file nobody can open ends the run at once.
#include "app/start.h"
#include "bbsdata/io_shared.h"

int main() {
  io_retry.attempts = 1;
  io_retry.interval_ms = 1;
  start_monthly_run();
}
