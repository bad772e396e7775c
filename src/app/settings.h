// GLIMRA.CFG: eight values read with eight formatted scans.
#pragma once

#include "app/run_context.h"
#include "app/text_scan.h"

// What the scans had to change: a value cut to its field, a number out of
// range. The first two are shown under the banner.
struct SETTINGS_NOTICES {
  char line[2][81];
  int count;
};

// The eight scans and the fields derived from them (private_flag, move_display,
// bbs_drive). Fields a scan does not reach keep their values.
void scan_settings(SCANNER& in, RunContext& run, SETTINGS_NOTICES& notices);

// Opens GLIMRA.CFG in the current directory and scans it. When it cannot be
// opened: the error screen, then returning_exit.
void load_settings(RunContext& run);
