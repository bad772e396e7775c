// The one way a file is replaced whole: written under a temporary name in the
// target's directory, then renamed over the target, so a reader (a node, the
// next run) sees the old file or the new one, never part of either. For the
// seam's own files only.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <string>

// Writes all of `bytes` to `fd`; 0, or the errno of the failure (a write that
// makes no progress: ENOSPC).
int temp_write(int fd, const void* bytes, size_t size);

// Ends the temporary file `fd` at `temp`: after `error` (0 when all was
// written) gives it `mode` and the last-written time `written` when given,
// commits its data, closes it and renames it over `to`. On any failure the
// temporary file is removed and the errno returned; `fd` is closed either way.
int temp_commit(int fd, const std::string& temp, const std::string& to, int error,
                const mode_t* mode, const timespec* written);
