// glimra --if-due: whether a scheduler's start has nothing to do.
#pragma once

// True when GLIMRA.DAT marks this month as done (app/run_marker.h) and no
// journal of an unfinished run lies in the current directory. Looks only,
// before the console exists, so that a start with nothing to do writes
// nothing at all; anything it cannot tell is left to the run, which says it.
[[nodiscard]] bool nothing_due();
