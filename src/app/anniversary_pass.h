// The walk over the user file: each anniversary user is listed in both
// reports, raised to new_level with a level date of the 1st of next month,
// and sent the anniversary message. A stop asked by a signal (stop_signal())
// ends it before the next user; last_user then says how far it came.
#pragma once

#include "app/run_context.h"

void anniversary_pass(RunContext& run);
