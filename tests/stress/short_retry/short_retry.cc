// Linked into glimra-short-retry only: the program as it is, but with open
// and lock retries of 3 attempts 100 ms apart instead of 60 a second apart,
// so a test can wait out a file that stays locked or refused.
#include "bbsdata/io_shared.h"

namespace {

struct SHORT_RETRIES {
  SHORT_RETRIES() { io_retry = RETRY_POLICY{3, 100}; }
} short_retries;

}  // namespace
