#include "app/posting_end.h"

#include <cstdio>

#include "bbsdata/error_hook.h"
#include "platform/stop_signals.h"

namespace {

constinit char counts_outcome[sizeof RunContext::user_name + 160] = "";

}  // namespace

void end_failed_posting(RunContext& run, const char* outcome) {
  if (stop_signal() == 0) end_held_error(outcome);
  // The held error only followed from the stop: the stop's end says it.
  stop_holding_fatal_errors();
  if (outcome == nullptr) {
    std::snprintf(counts_outcome, sizeof counts_outcome,
                  "%s has his message, but a count it keeps (his waiting messages, the "
                  "sender's posted ones or the BBS's total) may not have been made",
                  run.user_name);
    outcome = counts_outcome;
  }
  run.stop_outcome = outcome;
  stop_now();
}
