// The walk over the user file: each anniversary user is listed in both
// reports, raised to new_level with a level date of the 1st of next month,
// and sent the anniversary message.
#pragma once

#include "app/run_context.h"

void anniversary_pass(RunContext& run);
