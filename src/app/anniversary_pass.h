// The walk over the user file: each anniversary user is listed in both
// reports, raised to new_level with a level date of the 1st of next month,
// and sent the anniversary message. A stop asked by a signal (stop_signal())
// ends it before the next user; last_user then says how far it came.
#pragma once

#include "app/run_context.h"
#include "bbsdata/user_files.h"

void anniversary_pass(RunContext& run);

// The pass's two decisions, for glimra --check to make the same way: whether
// a user record is this month's anniversary user, and the sender's name the
// messages carry (the sysop name tidied in place).
bool is_anniversary_user(const USERSDATA& user, const RunContext& run);
void tidy_sender_name(char* sysop_name);
// The sender's name as a message header stores it (tidied, cut to its
// field): the name the posting looks up in the name indexes.
void stored_sender_name(const char* sysop_name, char* out, size_t out_size);
