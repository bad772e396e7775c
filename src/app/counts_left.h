// The words for a message that is in while some of its counts are not: which
// counts, for whom, and that they are to be made by hand.
#pragma once

#include <cstddef>
#include <cstdint>

#include "msgbase/anniversary_post.h"

// For the cause line of the run's end: `user_name` (user `user_number`) got
// his message in `conference`; `counts` says what was left.
void counts_left_words(char* out, size_t out_size, const POST_COUNTS& counts,
                       const char* sender_name, const char* user_name, int32_t user_number,
                       int16_t conference);
