// Whether record locks work on the file system that holds a given file,
// found out without opening anything for writing: for a look that must
// change nothing. host_probe_locks (host_file.h) is the run's own probe.
#pragma once

#include "platform/host_file.h"

// Opens the existing file twice read-only; the first opening takes a shared
// lock on the byte host_probe_locks tries, far beyond any record, the second asks whether
// an exclusive lock there would conflict. Nothing is written and the lock
// lasts only the probe. `not_tried` when the file cannot be opened for
// reading; error gets the system's reason when not `works`.
LOCK_PROBE host_probe_locks_read_only(const char* dos_path, int& error);
