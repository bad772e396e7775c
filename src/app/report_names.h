// The names the two reports get in the start-up directory.
#pragma once

#include <cstddef>

#include "app/run_context.h"

// month_name, ".", year2 (JANUARY.96).
void plain_report_name(const RunContext& run, char* out, size_t out_size);

// Why display_file must not be created in the start-up directory, or null.
// A name with a drive or directory would create (and empty) a file elsewhere,
// possibly one of the BBS's; Glimra's own files and the plain report must not
// be emptied either. An empty name is allowed: that report is then not made.
const char* display_name_refusal(const char* display_file, const char* plain_name);
