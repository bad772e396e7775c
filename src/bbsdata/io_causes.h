// The causes of failed shared-I/O steps, noted for the standard-error line of
// the fatal error that reports them (error_hook.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbsdata/io_shared.h"

// A shared_open of `path` that failed: the host path, the failing call's
// reason (or what stood there instead of a file), the component at fault, and
// for a refusal what to do.
void note_open_cause(const STREAM& stream, const char* path);
// A record check that failed: the host path, the length found, and whether
// the open had just created the file.
void note_record_shortage(const STREAM& stream, size_t record_size, int32_t min_records);
// A transfer that moved nothing: the host path and the reason of its errno,
// the end of the file, or the lock another program held.
void note_transfer_cause(const STREAM& stream);
// A region another program kept locked: the host path and the time waited.
void note_lock_cause(const STREAM& stream);
