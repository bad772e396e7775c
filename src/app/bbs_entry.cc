/*
 * Enters the BBS's main directory, checks it by its marker file and stores its path in
 * data_places, noting each step's outcome in facts.
 */
#include "app/bbs_entry.h"

#include "bbsdata/data_places.h"

BBS_ENTRY enter_bbs_main_dir(const RunContext& run, BBS_ENTRY_FACTS& facts) {
  facts = BBS_ENTRY_FACTS{};
  facts.entered = enter_bbs_dir(run.bbs_drive, run.bbs_dir);
  // A failed entry is only noted; the marker alone decides here.
  if (!dos_exists("TTPROT.EXE")) {
    facts.marker_error = dos_last_errno();
    return BBS_ENTRY::no_program_marker;
  }
  facts.work_dir = dos_current_dir(data_places.work_dir, sizeof data_places.work_dir);
  return facts.work_dir == DOS_STATUS::ok ? BBS_ENTRY::entered : BBS_ENTRY::work_dir_unusable;
}
