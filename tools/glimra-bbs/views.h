// The read-only views of a BBS main directory given as a host path. Each
// returns the exit code: 0, or TOOL_FAILED after one line on standard error.
#pragma once

int view_users(const char* host_dir);
int view_conferences(const char* host_dir);
int view_messages(const char* host_dir, const char* conference_text);
