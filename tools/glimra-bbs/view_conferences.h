// The read-only view of a BBS's conferences; the BBS main directory is a host
// path.
#pragma once

// Returns the exit code: 0, or TOOL_FAILED after one line on standard error.
int view_conferences(const char* host_dir);
