#include "app/posting_end.h"

#include "bbsdata/error_hook.h"
#include "platform/stop_signals.h"

void end_failed_posting(RunContext& run, const char* outcome) {
  if (stop_signal() == 0) end_held_error(outcome);
  // The held error only followed from the stop: the stop's end says it.
  stop_holding_fatal_errors();
  run.stop_outcome = outcome;
  stop_now();
}
