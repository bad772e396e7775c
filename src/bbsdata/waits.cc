#include "bbsdata/waits.h"

#include "bbsdata/io_shared.h"

RETRY_POLICY io_retry;

int wait_rounds(WAIT_FOR what) {
  int rounds = 1;
  for (const WAIT_RULE& rule : WAITS)
    if (rule.what == what) rounds = look_only != 0 ? rule.look_rounds : rule.run_rounds;
  return rounds < 1 ? 1 : rounds;
}

int wait_attempts(WAIT_FOR what) {
  const int per_round = io_retry.attempts < 1 ? 1 : io_retry.attempts;
  return per_round * wait_rounds(what);
}

int64_t wait_limit_ms(WAIT_FOR what) {
  return int64_t(wait_attempts(what)) * int64_t(io_retry.interval_ms < 0 ? 0 : io_retry.interval_ms);
}
