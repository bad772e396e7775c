// Sleeping on the host's clock.
#pragma once

#include <cstdint>

enum class SLEEP { done, interrupted };

// Sleeps `nanoseconds`; a signal ends the sleep early (interrupted) with what
// is left in `nanoseconds`. A sleep the host refuses counts as done.
SLEEP host_sleep(int64_t& nanoseconds);
