// How long the run waits for what another program holds. Every wait of the
// run is a number of rounds in the one table below; change a wait here.
//
// A round is the DOS programs' own retry: io_retry.attempts tries,
// io_retry.interval_ms apart (60 tries a second apart). Tests shorten the
// round; GLIMRA_PAUSE_SCALE never does.
//
//   what                      rounds  about   why
//   one locked transfer          1    1 min   the DOS figure for a transfer
//   an open another program      1    1 min   the DOS figure for an open;
//     refuses                                 then "Unable to open"
//   a record (DATAFILE)          5    5 min   the DOS figure leaves the bound
//     and a conference's                      open; each round ends in a
//     message number                          reopen of the file
//   the end of Mnnnn.TXT or      5    5 min   as long as a record: a node
//     Mnnnn.HDR                               appending there is a node
//                                             holding a region
//   anything, looking only       1    1 min   glimra --check names the held
//     (glimra --check)                        region and goes on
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
  open_refused,  // shared_open of a file another program's hold refuses
  record,        // a DATAFILE record transfer, the pinned conference record
  file_end,      // the region after the end of a conference's message files
};

struct WAIT_RULE {
  WAIT_FOR what;
  int rounds;
};

inline constexpr WAIT_RULE WAITS[] = {
    {WAIT_FOR::transfer, 1},
    {WAIT_FOR::open_refused, 1},
    {WAIT_FOR::record, 5},
    {WAIT_FOR::file_end, 5},
};
// glimra --check waits this many rounds for whatever it meets held.
inline constexpr int LOOK_WAIT_ROUNDS = 1;

// The rounds waited for `what` now (LOOK_WAIT_ROUNDS at most while looking).
int wait_rounds(WAIT_FOR what);
// Attempts in those rounds, never fewer than one.
int wait_attempts(WAIT_FOR what);
// The longest time those rounds sleep, in milliseconds.
int64_t wait_limit_ms(WAIT_FOR what);
