// The display report's name, checked before the reports are created in the
// start-up directory.
#pragma once

#include "app/run_context.h"

// NAME.EXT: 1 to 8 characters of DOS's set, then optionally a dot and 1 to 3.
bool is_dos_name(const char* name);

// Why display_file must not be created in the start-up directory, or null.
// A name with a drive or directory would create (and empty) a file elsewhere,
// possibly one of the BBS's; Glimra's own files, the plain report and any file
// the run opens in the BBS must not be emptied either, wherever Glimra's
// directory lies; and the BBS's nodes open only DOS names (at most 8 + 3
// characters of DOS's set), and never a device's (CON, NUL.BBS ...). An
// empty name is refused. bbs_dir (settings line 1) is where the BBS's own files are looked for
// under other names or links.
const char* display_name_refusal(const char* display_file, const char* plain_name,
                                 const char* bbs_dir);

// The same for the run's own settings and calendar (the plain report's name
// formed from month_name and year2).
const char* run_display_name_refusal(const RunContext& run);
