// The read-only view of one conference's messages; the BBS main directory is a
// host path.
#pragma once

// Returns the exit code: 0, or TOOL_FAILED after one line on standard error.
int view_messages(const char* host_dir, const char* conference_text);
