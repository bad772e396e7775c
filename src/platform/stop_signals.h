// The signals that end a run from outside.
#pragma once

// SIGPIPE is ignored: a reader that went away makes writes fail with EPIPE
// instead of ending the run, whose exit code then still says how it went.
void stop_signals_start();
