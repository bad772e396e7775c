/*
 * Turns the WAITS table and io_retry into rounds, attempts and sleeping time, worked out afresh on
 * each call.
 */
#include "bbsdata/waits.h"

#include "bbsdata/io_shared.h"

RETRY_POLICY io_retry;

int wait_rounds(WAIT_FOR what) {
  int rounds = 1;
  for (const WAIT_RULE& rule : WAITS)
    if (rule.what == what) rounds = look_only != 0 ? rule.look_rounds : rule.run_rounds;
  // A kind without a row keeps the initial 1, so callers always try at least once.
  return rounds < 1 ? 1 : rounds;
}

int round_attempts() { return io_retry.attempts < 1 ? 1 : io_retry.attempts; }

int wait_attempts(WAIT_FOR what) { return round_attempts() * wait_rounds(what); }

int64_t wait_limit_ms(WAIT_FOR what) {
  // Held in 64 bits so the product below is not computed in int; a negative interval counts as no
  // sleep.
  const int64_t interval = io_retry.interval_ms < 0 ? 0 : io_retry.interval_ms;
  return int64_t(wait_rounds(what)) * int64_t(round_attempts() - 1) * interval;
}
