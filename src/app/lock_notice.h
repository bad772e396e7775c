// Row 24 while a record another program holds is waited for: which record of
// which file, and for how long. Cleared when the run goes on.
#pragma once

#include <cstddef>

#include "bbsdata/io_shared.h"

// From now on the shared I/O layer's waits are shown.
void show_lock_waits();

// The notice for a wait, at most `out_size` - 1 characters (one screen row):
// "Waiting for record 3 of C:\TRIBBS\MWORK\USERS.DAT, held by another
// program: 12 s"; shortened, the path last, when it does not fit.
void lock_wait_text(const LOCK_WAIT& wait, char* out, size_t out_size);
