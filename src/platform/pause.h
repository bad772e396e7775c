// Pauses of the console and waits of the retries.
#pragma once

// A pause of the console, a tone or a spinner frame, multiplied by
// GLIMRA_PAUSE_SCALE (default 1). At scale 0 no sleeping call is made. This
// and plain_sleep are stop points (platform/stop_signals.h).
void scaled_pause(int milliseconds);
// The scale, read from the environment on first use; a malformed value is
// named in one line on standard error and counts as 1.
double pause_scale();
// A non-negative decimal ("0", "0.5", "2"); false when text is not one.
bool parse_pause_scale(const char* text, double* scale);
// A wait that is never scaled (open and lock retries). Once a stop is asked
// it does not sleep, and a stop that comes while it sleeps ends it at once,
// held or not: the caller then sees stop_cuts_waits().
void plain_sleep(int milliseconds);
