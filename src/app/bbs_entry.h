// Steps 11 to 13 of the run: into the BBS main directory, proved by the BBS's
// program marker there, and the directory reached kept as the work directory.
#pragma once

#include "app/run_context.h"
#include "platform/dos_paths.h"
#include "reports/work_dirs.h"

enum class BBS_ENTRY {
  entered,
  no_program_marker,  // TTPROT.EXE is not in the directory reached
  work_dir_unusable,  // reached, but its DOS path cannot be had
};

struct BBS_ENTRY_FACTS {
  ENTERED entered;                       // the drive and directory changes
  int marker_error = 0;                  // errno of the look for TTPROT.EXE
  DOS_STATUS work_dir = DOS_STATUS::ok;  // reading the directory reached back
};

// Changes drive and directory (nothing on disk changes) and fills
// data_places.work_dir.
[[nodiscard]] BBS_ENTRY enter_bbs_main_dir(const RunContext& run, BBS_ENTRY_FACTS& facts);
