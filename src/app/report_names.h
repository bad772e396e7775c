// The display report's name, checked before the reports are created in the
// start-up directory.
#pragma once

// Why display_file must not be created in the start-up directory, or null.
// A name with a drive or directory would create (and empty) a file elsewhere,
// possibly one of the BBS's; Glimra's own files and the plain report must not
// be emptied either. An empty name is allowed: that report is then not made.
const char* display_name_refusal(const char* display_file, const char* plain_name);
