// Notices about the environment the program was given (a GLIMRA_PAUSE_SCALE
// that is no number, ...): each is said on standard error when it is met,
// and kept, so that glimra --check lists what the run would say.
#pragma once

constexpr int ENV_NOTICES_KEPT = 8;

// Keeps text (printable ASCII, without "glimra: " or a line end) and writes
// "glimra: warning: text" on standard error, unless env_notices_keep_only
// was called.
void env_notice(const char* text);
// A look: notices are kept and not written.
void env_notices_keep_only();
int env_notice_count();            // kept ones, at most ENV_NOTICES_KEPT
const char* env_notice_text(int index);
