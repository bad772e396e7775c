// The undo of one raise: a user whose message could not be posted gets back
// the level and level date he had, so that the next run selects him again.
#pragma once

#include <cstdint>

#include "bbsdata/user_files.h"

// One user's record as the pass found it and as it wrote it.
struct RAISE {
  int32_t user_number;
  int16_t level_before, level_after;
  char level_date_before[sizeof USERSDATA::level_date];
  char level_date_after[sizeof USERSDATA::level_date];
};

enum class PUT_BACK {
  done,         // the record holds his old level and level date again
  not_raised,   // the raise never reached the record
  taken_over,   // another program changed both fields since: they stay its own
  failed,       // the record could not be read or written: the raise may stand
};

// Whether the user's level and level date are these (the date's whole field).
bool raise_fields_hold(const USERSDATA& user, int16_t level, const char* level_date);

// One update of the record (datafile.h): the two fields given back only while
// they still hold what the raise wrote, so that nothing another node wrote
// meanwhile is lost; the write is synced. Call while fatal errors are held
// (error_hook.h): it begins a held step of its own, and a failure is counted
// there, not ended on.
PUT_BACK put_user_back(const RAISE& raise);
