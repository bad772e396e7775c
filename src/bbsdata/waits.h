// How long the run waits for what another program holds. Every wait of the
// run and of glimra --check is a number of rounds in the one table below;
// change a wait here and nowhere else.
//
// A round is the DOS programs' own retry: io_retry.attempts tries,
// io_retry.interval_ms apart (60 tries a second apart, about a minute). Tests
// shorten the round; GLIMRA_PAUSE_SCALE never does.
//
// Where the DOS figures give a wait (one locked transfer, one open), it is
// one round. Where they leave it open, whatever a node holds is waited for as
// long as a user record: five rounds, about five minutes. A record's rounds
// each end in a reopen of its file, as the DOS code repeats a failed
// transfer. The look (glimra --check) names what is held after one round and
// goes on to the rest.
#pragma once

#include <cstdint>

// One round of attempts.
struct RETRY_POLICY {
  int attempts = 60;
  int interval_ms = 1000;
};
extern RETRY_POLICY io_retry;

enum class WAIT_FOR {
  transfer,      // one locked_read or locked_write, one lock_region
  open_refused,  // an open that another program's hold refuses
  record,        // a DATAFILE record transfer, the pinned conference record
  file_end,      // the region after the end of a conference's Mnnnn.TXT or Mnnnn.HDR
};

struct WAIT_RULE {
  WAIT_FOR what;
  int run_rounds;   // the monthly run
  int look_rounds;  // glimra --check
};

inline constexpr WAIT_RULE WAITS[] = {
    {WAIT_FOR::transfer, 1, 1},
    {WAIT_FOR::open_refused, 1, 1},  // then "Unable to open"
    {WAIT_FOR::record, 5, 1},        // then "Record N of PATH stayed locked ..."
    {WAIT_FOR::file_end, 5, 1},      // then "Unable to add a message ..."
};

// Looking only, all the waits of one look together sleep at most this many
// rounds, however many regions are busy: once they are spent, a busy region
// is tried once and named as held.
inline constexpr int LOOK_WAIT_ROUNDS = 1;

// The rounds waited for `what` now: the look's while looking (look_only).
int wait_rounds(WAIT_FOR what);
// Attempts in one round, never fewer than one.
int round_attempts();
// Attempts in those rounds.
int wait_attempts(WAIT_FOR what);
// The time a lock wait of those rounds sleeps before it gives up, in
// milliseconds: the attempts of a round are io_retry.interval_ms apart, and a
// round follows the last at once (5 x 59 s for a record).
int64_t wait_limit_ms(WAIT_FOR what);
