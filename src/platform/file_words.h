// The words of a failed open, transfer or move, the same on every host; for
// the seams' host_file.
#pragma once

#include <cstddef>
#include <string>

#include "platform/host_file.h"

// The words for an errno that only this host gives; null for the rest.
const char* host_errno_words(int error);
// `text` into `reason` (when not null), cut to fit.
void set_reason(char* reason, size_t reason_size, const char* text);
// Empties `reason` and resolves both DOS paths; false, with the reason
// set, when one cannot be resolved.
bool move_paths(const char* from_dos, const char* to_dos, std::string& from, std::string& to,
                char* reason, size_t reason_size);
// Why what stands at the target, not a regular file, is not replaced.
const char* in_the_way_text(FILE_KIND kind);
